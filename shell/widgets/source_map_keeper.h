// SourceMapKeeper: the assembler's view of every line of the editor's text
// (SourceMap), kept in step as the text changes. The editor's notices of one
// batch of changes are gathered and read at the next turn of the event loop,
// when only the lines the batch touched are read again; a new text or a
// large change has the map built afresh when it is next asked for, not
// within the key or the opening.
#pragma once

#include <QObject>

#include "editor/edit_batch.h"
#include "editor/source_map.h"

namespace tessaly {

class SourceEditor;

class SourceMapKeeper : public QObject {
    Q_OBJECT

public:
    explicit SourceMapKeeper(SourceEditor* editor, QObject* parent = nullptr);

    // Brought up to date first.
    const SourceMap& Map();
    // Pending changes read now.
    void Flush();
    // Nothing pending and no new build due: the map stands for the text.
    bool Current() const { return !batch_.open && mapValid_; }
    // The map as it stands, for a caller that found it Current.
    const SourceMap& CurrentMap() const { return map_; }

signals:
    // A batch of changes has been read: which lines to check again, and
    // whether the whole text was replaced.
    void batchRead(const tessaly::BatchOutcome& outcome);

private:
    void Rebuild();

    SourceEditor* editor_;
    SourceMap map_;
    bool mapValid_ = false;
    EditBatch batch_;
};

}  // namespace tessaly
