// An EXIF plugin that is missing, lacks its version export or reports another
// version: the documented message (or none), photo times from the files, and a
// photo log as good as with the plugin.

#include "ExifDll.h"
#include "ExifPluginStateGuard.h"
#include "RunFixture.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct PluginFault {
    const char* name;
    const char* pluginFile; // copied in as the plugin; none when empty
    QStringList messages;
};

class ExifPluginFault : public ::testing::TestWithParam<PluginFault> {
protected:
    // The plugin is loaded once per process; each case starts without one.
    ExifPluginStateGuard plugin;
    QTemporaryDir pluginFolder;
};

TEST_P(ExifPluginFault, FallsBackToFileTimesAndWritesThePhotolog) {
    const PluginFault& fault = GetParam();
    if (*fault.pluginFile != '\0') {
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(fault.pluginFile),
                                pluginFolder.filePath(ExifLibraryFileName())));
    }
    QStringList messages;
    LoadExifLibrary(pluginFolder.path(), [&](const QString& message) { messages << message; });
    EXPECT_EQ(messages, fault.messages);
    EXPECT_EQ(ExifReadDateProc, nullptr);

    // The sample photos carry their capture time as file time too.
    SampleFlightPlan plan;
    plan.events = 5;
    plan.cameraClockOffsetMs = -3000;
    FlightFixture fixture(plan);
    RecordingView view;
    OutputRun run(fixture.table, fixture.SettingsFrom(0), view, {});
    const OutputRunResult result = run.Execute();
    EXPECT_TRUE(view.memo.contains("Using file time (no EXIF.DLL found!)"));
    EXPECT_TRUE(view.memo.contains("Time Difference: 00:00:03"));
    EXPECT_EQ(result.pairedCount, 5);
    EXPECT_EQ(result.outputPath, fixture.PhotologPath());
    EXPECT_NE(ReadFile(fixture.PhotologPath()).find("IMG_0005.JPG"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExifPluginFault,
    ::testing::Values(PluginFault{"Missing", "", {QStringLiteral("EXIF.DLL not found!")}},
                      PluginFault{"NoVersionExport",
                                  FAULT_EXIF_NO_VERSION,
                                  {QStringLiteral("EXIF.DLL: Version not found!")}},
                      PluginFault{"Version2", FAULT_EXIF_VERSION_2, {}}),
    [](const ::testing::TestParamInfo<PluginFault>& info) { return info.param.name; });

} // namespace
