// The three scenario tables' stored format, written out independently of
// the store's own declarations: the store's tests check the tables it lays
// down against this copy, and the engine's tests make their scenario tables
// from it (the engine's client tests cannot reach the store's code). The
// lists stand in StoredFormat.cpp, built once into a library the test
// programs link, so a change to them rebuilds one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace storedformat {

struct ExpectedColumn {
    std::string name;
    int16_t type;
    int32_t size;
    bool counter;
    bool allowZeroLength;
    std::string defaultValue;
    std::string validationRule;
    std::string validationText;
    std::string description;
};

extern const std::vector<ExpectedColumn> kScenarioColumns;
extern const std::vector<ExpectedColumn> kOptionColumns;
extern const std::vector<ExpectedColumn> kFieldColumns;

}  // namespace storedformat
