#include "DbcCatalog.h"

#include <functional>
#include <utility>

DbcCatalog::DbcCatalog(QObject* parent) : QObject(parent) {}

DbcCatalog::~DbcCatalog() = default;

void DbcCatalog::Set(std::vector<File> files) {
    // The decoders point into the databases: drop them first, then the files they read.
    decoders_.clear();
    files_.clear();
    files_.reserve(files.size());
    decoders_.reserve(files.size());
    for (File& file : files) {
        // Each file on the heap, so the decoder's references stay valid while the vector grows.
        files_.push_back(std::make_unique<File>(std::move(file)));
        decoders_.push_back(std::make_unique<DbcFrameDecoder>(files_.back()->Database));
    }
    emit Changed();
}

const DbcMessageCodec* DbcCatalog::Find(uint32_t id, bool extended) const {
    // Later imports first: where two files define the same identifier, the later one wins.
    for (auto it = decoders_.rbegin(); it != decoders_.rend(); ++it) {
        if (const DbcMessageCodec* codec = (*it)->Find(id, extended)) return codec;
    }
    return nullptr;
}

const DbcCatalog::File* DbcCatalog::FileOf(const DbcMessageCodec* codec) const {
    if (!codec) return nullptr;
    for (size_t i = 0; i < decoders_.size(); ++i) {
        const std::vector<DbcMessageCodec>& codecs = decoders_[i]->Codecs();
        // std::less: a total order even between pointers into different arrays.
        const std::less<const DbcMessageCodec*> before;
        if (!codecs.empty() && !before(codec, codecs.data()) && before(codec, codecs.data() + codecs.size()))
            return files_[i].get();
    }
    return nullptr;
}
