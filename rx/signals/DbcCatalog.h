#pragma once
// The DBC files in use, each read once: what the overview, the text display and the signal
// panels name and decode frames with. Files are kept in import order; where two define the same
// identifier (and format), the later import wins.
//
// Threads: user-interface thread only. Views hold no pointer into it across a Changed() signal:
// Set replaces every database, message and codec.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "DbcCodec.h"
#include "DbcModel.h"

class DbcCatalog : public QObject {
    Q_OBJECT
public:
    struct File {
        int64_t Id = 0;  // the workspace's row (VLDbc)
        QString Name;    // the file's name as imported
        DbcDatabase Database;
    };

    explicit DbcCatalog(QObject* parent = nullptr);
    ~DbcCatalog() override;

    // The files in use, in import order; emits Changed().
    void Set(std::vector<File> files);
    const std::vector<std::unique_ptr<File>>& Files() const { return files_; }
    bool Empty() const { return files_.empty(); }

    // The codec of the message a frame belongs to, nullptr when no file in use describes it. A
    // hash lookup per file, later imports first: cheap enough for every painted line.
    const DbcMessageCodec* Find(uint32_t id, bool extended) const;
    // The file a codec came from (for tool tips and the browser), nullptr when not found.
    const File* FileOf(const DbcMessageCodec* codec) const;

signals:
    void Changed();

private:
    std::vector<std::unique_ptr<File>> files_;
    std::vector<std::unique_ptr<DbcFrameDecoder>> decoders_;  // one per file, same order
};
