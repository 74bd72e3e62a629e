#include "export/CopyBatch.h"

#include "platform/Background.h"
#include "platform/base/AtomicFileWriter.h"

#include <set>

namespace dorvik {

QCoro::Task<> CopyBatch::add(std::size_t key, std::filesystem::path source, std::filesystem::path destination,
                             ImportCopier::Progress progress, StopFlagPtr stop) {
    QCoro::Task<ImportCopier::PendingCopy> copying =
        ImportCopier::copyPendingAsync(std::move(source), std::move(destination), std::move(progress), std::move(stop));
    ImportCopier::PendingCopy copy = co_await std::move(copying);
    keep(key, std::move(copy));
}

void CopyBatch::keep(std::size_t key, ImportCopier::PendingCopy copy) { waiting_.push_back({key, std::move(copy)}); }

QCoro::Task<std::vector<CopyBatch::Landed>> CopyBatch::settle(ImportCopier::Existing existing,
                                                             std::function<ImportCopier::NextName()> next) {
    std::vector<Waiting> batch = std::move(waiting_);
    waiting_.clear();
    if (batch.empty()) co_return std::vector<Landed>{};
    auto job = [&batch, existing, &next] {
        std::vector<ImportCopier::PendingCopy*> copies;
        for (Waiting& w : batch) copies.push_back(&w.copy);
        const auto nextName = [&next](std::size_t) { return next ? next() : ImportCopier::NextName(); };
        const auto landed = ImportCopier::PendingCopy::settleAll(copies, existing, nextName);
        std::vector<Landed> out;
        std::set<std::filesystem::path> folders;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            out.push_back({batch[i].key, landed[i].path, landed[i].error});
            if (landed[i].path) folders.insert(landed[i].path->parent_path());
        }
        // The new names are durable only once their folders are.
        for (const auto& folder : folders) AtomicFileWriter::syncFolder(folder);
        return out;
    };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik
