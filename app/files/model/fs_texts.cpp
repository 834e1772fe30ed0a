/*
 * Reads the process-wide text function once per Load call, so the null check and the call see the
 * same pointer.
 */
#include "app/files/model/fs_texts.h"

#include <atomic>

namespace fs_text {

namespace {
std::atomic<TextSource> g_source{nullptr};
}

void SetTextSource(TextSource source) {
    g_source.store(source);
}

std::wstring Load(unsigned id) {
    const TextSource source = g_source.load();
    return source ? source(id) : std::wstring();
}

}  // namespace fs_text
