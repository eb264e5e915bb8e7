// "Compare with..." for the editor: the differences between the listing being
// edited and another file, as message-list entries "Li:nnnnnn <what differs>"
// whose line numbers (six digits, 1-based) are lines of the edited listing,
// so that a double-click on an entry goes to the line that differs.
//
// How lines are mapped to file offsets: the edited text is compiled, and the
// lines are assembled once more one by one, in the compile's own order,
// noting where the write position stands before and after each line. A line
// owns the bytes it wrote: a header field line its field's bytes, a code line
// its word, a data line its slice of a block. The offset columns at the start
// of each line are not used, since they go stale as soon as lines are
// inserted or removed. A difference is reported at the line that owns its
// first byte in the edited file; one that lies beyond the edited file (bytes
// only the other file has) is reported at the last line that wrote a byte.
//
// Each entry describes the edited file's side first, then the other file's
// side ("old -> new" with the edited listing as the old file).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly {

// editorText: the listing as the editor holds it (CR LF lines). other: the
// bytes of a game, or of a listing or source text, which is compiled first.
// When the edited text does not compile, the entries are its compile
// messages; when the other text does not compile, one entry says so. An
// empty result means no difference. Entries come sorted, as the message list
// keeps them.
std::vector<std::string> CompareListingWith(std::string_view editorText, ByteView other);

}  // namespace tessaly
