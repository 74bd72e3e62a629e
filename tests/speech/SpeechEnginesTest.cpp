// The two speech engines are linked and load: whisper.cpp reports its release and the processor features it
// uses, ONNX Runtime is the expected release and creates an environment, and a different release is refused.
#include "speech/DiarizationError.h"
#include "speech/OnnxRuntimeVersion.h"
#include "speech/SpeechEngineVersions.h"

#include <onnxruntime_c_api.h>

#include <gtest/gtest.h>

#include <memory>

// ONNX Runtime keeps a few bytes of its process-wide logging state once an environment was made (see
// tests/lsan.supp); named here too so that the check holds however the test is started.
extern "C" const char* __lsan_default_suppressions() { return "leak:libonnxruntime.so\n"; }

namespace dorvik {
namespace {

TEST(OnnxRuntimeVersion, AcceptsOnlyPatchReleasesOfTheExpectedSeries) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"1.29.0", true},   {"1.29.12", true}, {"1.29", false},    {"1.29.", false},   {"1.29.x", false},
        {"1.29.0-dev", false}, {"1.290.0", false}, {"11.29.0", false}, {"1.2.9", false}, {"1.30.0", false},
        {"1.28.2", false},  {"", false},        {" 1.29.0", false},
    };
    for (const auto& [version, expected] : cases) EXPECT_EQ(onnx_runtime::isExpectedVersion(version), expected) << version;
}

TEST(OnnxRuntimeVersion, AnotherReleaseIsRefusedAsAModelLoadFailureNamingBoth) {
    EXPECT_NO_THROW(onnx_runtime::requireExpectedVersion("1.29.3"));
    try {
        onnx_runtime::requireExpectedVersion("1.30.1");
        FAIL() << "1.30.1 was accepted";
    } catch (const DiarizationError& error) {
        EXPECT_EQ(error.kind(), DiarizationErrorKind::modelLoadFailed);
        EXPECT_STREQ(error.what(), "Could not load the speaker-labeling model: ONNX Runtime 1.30.1 is installed, but "
                                   "this application needs release 1.29.");
    }
}

TEST(SpeechEngines, ReportTheLinkedReleases) {
    const auto versions = SpeechEngineVersions::loaded();
    EXPECT_EQ(versions.whisper, "1.9.1");
    // The CPU backend is compiled in and names the vector extensions it was built with.
    EXPECT_NE(versions.whisperSystemInfo.find("CPU :"), std::string::npos) << versions.whisperSystemInfo;
    EXPECT_NE(versions.whisperSystemInfo.find("OPENMP = 1"), std::string::npos) << versions.whisperSystemInfo;
    EXPECT_TRUE(onnx_runtime::isExpectedVersion(versions.onnxRuntime)) << versions.onnxRuntime;
    EXPECT_EQ(versions.onnxRuntime, onnx_runtime::loadedVersion());
}

TEST(SpeechEngines, OnnxRuntimeCreatesAnEnvironment) {
    // The headers' API version is served by the loaded library.
    const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
    ASSERT_NE(api, nullptr);
    OrtEnv* raw = nullptr;
    OrtStatus* status = api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "dorvik-test", &raw);
    if (status != nullptr) {
        const std::string message = api->GetErrorMessage(status);
        api->ReleaseStatus(status);
        FAIL() << message;
    }
    const std::unique_ptr<OrtEnv, void (*)(OrtEnv*)> env(raw, api->ReleaseEnv);
    ASSERT_NE(env, nullptr);

    OrtSessionOptions* options = nullptr;
    ASSERT_EQ(api->CreateSessionOptions(&options), nullptr);
    EXPECT_EQ(api->SetIntraOpNumThreads(options, 2), nullptr);
    api->ReleaseSessionOptions(options);
}

}  // namespace
}  // namespace dorvik
