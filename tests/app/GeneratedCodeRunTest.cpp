// The generated sample code as a client programmer uses it: this build is
// installed into a temporary prefix, each of the eight variants is compiled
// with the compiler on PATH against that installed package only (warnings as
// errors), and run against the example database, kept at a path and with
// output table names that need escaping. Each must return true and write its
// table.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "ExampleDatabase.h"
#include "dao/Dao.h"
#include "forms/frmGenerateCode.h"
#include "shell/modMerivox.h"
#include "services/ErrorBoundary.h"

// One slot drives the whole flow. dir_ holds the database, the sources, the built programs, the
// install prefix and the XDG config and state folders, and it goes away with the test object.
class GeneratedCodeRunTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Each flag is one generation setting, passed to SampleCode in the order arguments,
    // specifyAll, useObject. name is also the file stem of the variant's source and program.
    struct Variant {
        bool arguments, specifyAll, useObject;
        QString name;
    };

private slots:
    void everyVariantCompilesAndRuns() {
        QVERIFY(dir_.isValid());
        // A path with a quote, double quotes, a backslash and a space.
        const std::string dbPath = dir_.path().toStdString() + "/it's \"our\" \\study.db";
        example::BuildExampleDatabase(dbPath);

        GenerateCodeInput info;
        // The database is opened only to find the ID of the scenario whose analysis subtype is
        // Describe. It is closed before the generated programs run, and QVERIFY fails the test if
        // no such scenario exists.
        dao::DatabasePtr db = dao::DBEngine().Workspaces(0)->OpenDatabase(dbPath);
        {
            dao::RecordsetPtr rs = db->OpenRecordset(
                "SELECT Scenario_ID FROM usysQuarnScenarios WHERE Scenario_Analysis_SubType = 'Describe'",
                dao::dbOpenSnapshot);
            QVERIFY(!rs->Eof());
            info.ScenarioID = rs->Fields(0)->Value().ToString();
            rs->Close();
        }
        db->Close();
        // These values put line breaks, backslashes, quotes and non-ASCII bytes into the generated
        // source, which must still compile and name the right table.
        info.Desc = "Blood pressure\r\nby clinic in C:\\data\\";
        info.Table = example::kDataTable;
        info.OutputTable1 = "Out \"1\" \\ \xC3\xA9";
        info.DatabasePath = dbPath;

        const QString main = dir_.path() + "/main.cpp";
        {
            QFile f(main);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // main.cpp declares the generated routine and maps its bool to the exit code, true to
            // 0 and false to 1. It is linked with every variant and copied again into the client
            // folder.
            f.write("bool SampleRunScenarioRoutine();\nint main() { return SampleRunScenarioRoutine() ? 0 : 1; }\n");
        }

        std::vector<Variant> variants;
        // The bits of i pick the flags: value 4 sets arguments, 2 sets specifyAll and 1 sets
        // useObject. For example, i = 5 is binary 101, which gives arguments and useObject but not
        // specifyAll, named "variant5".
        for (int i = 0; i < 8; ++i)
            variants.push_back({(i & 4) != 0, (i & 2) != 0, (i & 1) != 0, QString("variant%1").arg(i)});

        // The package as a client finds it once installed.
        const QString prefix = dir_.path() + "/prefix";
        {
            QProcess install;
            install.setProcessChannelMode(QProcess::MergedChannels);
            // This installs the already built tree into prefix and waits up to 600000 ms, which is
            // ten minutes. On failure the merged output becomes the test message.
            install.start(MERIVOX_CMAKE, {"--install", MERIVOX_BUILD_DIR, "--prefix", prefix});
            QVERIFY(install.waitForFinished(600000));
            QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                     qPrintable(QString::fromLocal8Bit(install.readAll())));
        }
        // The macros are string literals joined with "/" at compile time. The header check
        // confirms the installed layout before anything is compiled.
        const QString include = prefix + "/" MERIVOX_INSTALL_INCLUDEDIR "/merivox6";
        const QString lib = prefix + "/" MERIVOX_INSTALL_LIBDIR;
        QVERIFY(QFile::exists(include + "/Merivox6/Quantara.h"));

        // All eight compile at once.
        std::vector<std::unique_ptr<QProcess>> compilers;
        // Every compiler is started before any is waited on, so the eight builds run side by side.
        // The unique_ptrs keep each QProcess alive until its wait.
        for (const Variant& v : variants) {
            const QString source = dir_.path() + "/" + v.name + ".cpp";
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(frmGenerateCode::SampleCode(info, v.arguments, v.specifyAll, v.useObject).c_str());
            f.close();
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::MergedChannels);
            QStringList args{"-std=c++20",
                             "-Wall",
                             "-Wextra",
                             "-Werror",
                             "-I" + include,
                             source,
                             main,
                             "-o",
                             dir_.path() + "/" + v.name,
                             "-L" + lib,
                             "-lMerivox6",
                             "-lMerivoxPlatform",
                             "-Wl,-rpath," + lib};
            // A client of sanitized libraries is built with the same runtime.
            if (QString(MERIVOX_CLIENT_FLAGS).size() > 0) args << QString(MERIVOX_CLIENT_FLAGS);
            // "c++" is looked up on PATH. -Werror makes any warning in generated code fail the
            // build, and -rpath lets the program find the installed libraries without
            // LD_LIBRARY_PATH.
            p->start("c++", args);
            compilers.push_back(std::move(p));
        }
        // compilers[i] and variants[i] share an index because both were filled in the same order,
        // so a failure names the right variant.
        for (size_t i = 0; i < compilers.size(); ++i) {
            QProcess& p = *compilers[i];
            QVERIFY2(p.waitForFinished(600000), qPrintable(variants[i].name));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                     qPrintable(variants[i].name + ":\n" + QString::fromLocal8Bit(p.readAll())));
        }

        // Each run writes its output table afresh: the named one, or the scenario's own.
        for (const Variant& v : variants) {
            // A table left by an earlier variant is deleted first. The checks after the run then
            // pass only if this run wrote the table.
            const std::string table = v.specifyAll ? info.OutputTable1 : "Brux_BP_Describe";
            db = dao::DBEngine().Workspaces(0)->OpenDatabase(dbPath);
            if (TableExists(db, table)) db->TableDefs()->Delete(table);
            db->Close();

            QProcess run;
            run.setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The XDG paths point into the temporary directory, so the programs' config and state
            // files stay out of the user's home.
            env.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
            env.insert("XDG_STATE_HOME", dir_.path() + "/state");
            run.setProcessEnvironment(env);
            run.start(dir_.path() + "/" + v.name, {});
            QVERIFY(run.waitForFinished(120000));
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                     qPrintable(v.name + " returned false:\n" + QString::fromLocal8Bit(run.readAll())));

            db = dao::DBEngine().Workspaces(0)->OpenDatabase(dbPath);
            // To pass, the output table must exist and hold at least one row.
            QVERIFY2(TableExists(db, table), qPrintable(v.name));
            dao::RecordsetPtr rs = db->OpenRecordset(table, dao::dbOpenSnapshot);
            QVERIFY2(!rs->Eof(), qPrintable(v.name));
            rs->Close();
            db->Close();
        }

        // The build line the routine's comment gives, typed as it stands in
        // the folder of main.cpp and sample.cpp, makes a program that runs
        // as it is; the help gives the same line.
        const QString line = QString::fromUtf8(frmGenerateCode::kBuildLine);
        // The variant with all flags false is the one checked against the build line and then
        // built by hand in the client folder.
        const std::string sample = frmGenerateCode::SampleCode(info, false, false, false);
        // The line must appear verbatim both in the routine's comment and in the installed help
        // file, where it ends a pre block.
        QVERIFY(QString::fromStdString(sample).contains("  // Build     : " + line + "\n"));
        QFile help(MERIVOX_BIN_DIR "/Merivox.HLP");
        QVERIFY(help.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(help.readAll()).contains("\n" + line + "</pre>"));
        const QString folder = dir_.path() + "/client";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(main, folder + "/main.cpp"));
        {
            QFile f(folder + "/sample.cpp");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(sample.c_str());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // pkg-config finds the package through the prefix's pkgconfig folder. LD_LIBRARY_PATH is
        // removed, so the built program can find the libraries only through what the build line
        // records.
        env.insert("PKG_CONFIG_PATH", prefix + "/" MERIVOX_INSTALL_LIBDIR "/pkgconfig");
        env.remove("LD_LIBRARY_PATH");
        env.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
        env.insert("XDG_STATE_HOME", dir_.path() + "/state");
        QProcess build;
        build.setProcessChannelMode(QProcess::MergedChannels);
        build.setProcessEnvironment(env);
        build.setWorkingDirectory(folder);
        // sh runs the documented line exactly as a user would type it, with the sanitizer flags
        // appended. When those flags are empty, only a trailing space is added.
        build.start("sh", {"-c", line + " " + QString(MERIVOX_CLIENT_FLAGS)});
        QVERIFY(build.waitForFinished(600000));
        QVERIFY2(build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(build.readAll())));
        db = dao::DBEngine().Workspaces(0)->OpenDatabase(dbPath);
        // Deleting the default table first means that finding it afterwards shows this program
        // wrote it.
        if (TableExists(db, "Brux_BP_Describe")) db->TableDefs()->Delete("Brux_BP_Describe");
        db->Close();
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setProcessEnvironment(env);
        // The build line has to produce a program named sample in the folder. It runs with the
        // same environment as the build.
        run.start(folder + "/sample", {});
        QVERIFY(run.waitForFinished(120000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(run.readAll())));
        db = dao::DBEngine().Workspaces(0)->OpenDatabase(dbPath);
        QVERIFY(TableExists(db, "Brux_BP_Describe"));
        db->Close();
    }
};

// MerivoxApplication is created before the test object and lives through qExec.
int main(int argc, char** argv) {
    MerivoxApplication app(argc, argv);
    GeneratedCodeRunTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "GeneratedCodeRunTest.moc"
