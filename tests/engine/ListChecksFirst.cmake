# Read by ctest after the tests discovered in test_engine and
# test_engine_client: the checks of the analysis list start first (a test
# not built is passed over).
foreach(check FiguresHeld.EveryAnalysisHasATestOfItsFigures HostileInputCases.AnalysisCasesHoldEveryAnalysis
              RunScenario.EverySubTypeReachesItsEntry ScenarioObjectAndSchema.PropertiesAgree)
  set_tests_properties(${check} PROPERTIES COST 10000)
endforeach()
