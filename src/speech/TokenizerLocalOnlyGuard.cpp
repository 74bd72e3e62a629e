/*
 * Holds the parts of a guarded load that do not depend on the engine type. guardedLoad() calls
 * registerOnce() before it arms the repository, and refuse() after the load has ended but while
 * the repository is still armed.
 */
#include "speech/TokenizerLocalOnlyGuard.h"

#include "platform/Log.h"

namespace dorvik {
namespace {
constexpr const char* kLogCategory = "TokenizerLocalOnlyGuard";
}

// The base class is initialised first, so the message has copied `repo` before it is moved into
// the member.
TokenizerLocalOnlyGuard::RemoteFallbackDetected::RemoteFallbackDetected(std::string repo)
    : std::runtime_error(
          "Refusing to load the transcription model: a network request to the tokenizer repository (" + repo +
          ") was observed while the digest-verified tokenizer files should have satisfied the speech-recognition "
          "engine's local probe on their own. The engine's internal model-hub client would attach any model-hub "
          "credential file present on this machine to that request, so the load was refused instead of letting it "
          "complete. This means the local-probe premise VerifiedModelStore depends on no longer holds."),
      repo_(std::move(repo)) {}

void TokenizerLocalOnlyGuard::registerOnce() {
    // Concurrent first loads add the tripwire a single time. A null registry adds nothing, yet
    // still uses up the flag.
    std::call_once(registered_, [this] {
        if (interceptors_) interceptors_->add(tripwire_);
    });
}

void TokenizerLocalOnlyGuard::refuse(const std::string& repo) {
    qCCritical(log::category(kLogCategory)).noquote()
        << QStringLiteral("Tokenizer remote-fallback tripwire fired for %1: a request reached the network during a load "
                          "that should have been satisfied entirely from the digest-verified local tokenizer folder. "
                          "Refusing the load.")
               .arg(QString::fromStdString(repo));
    throw RemoteFallbackDetected(repo);
}

}  // namespace dorvik
