/*
 * Turns a Qt key event into the rules' KeyCode, through a table from Qt key numbers to virtual-key
 * codes, and tells whether the key also types a character.
 */
#include "shell/widgets/key_map.h"

#include <QKeyEvent>
#include <algorithm>

namespace tessaly {

namespace {

// The virtual-key code the key filter knows a Qt key by; 0 for keys it has no use for.
int VirtualKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    // Letters and digits keep their Qt number. Function keys count up from 112: F1 gives 112 and
    // F3 gives 114, on to F24.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return kVkBack;
        case Qt::Key_Tab:
        // Backtab, which Qt reports for Shift+Tab, shares Tab's code; the Shift travels in the
        // modifiers.
        case Qt::Key_Backtab: return kVkTab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kVkReturn;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_Alt: return 18;
        case Qt::Key_Escape: return kVkEscape;
        case Qt::Key_Space: return 32;
        case Qt::Key_PageUp: return 33;
        case Qt::Key_PageDown: return 34;
        case Qt::Key_End: return kVkEnd;
        case Qt::Key_Home: return kVkHome;
        case Qt::Key_Left: return kVkLeft;
        case Qt::Key_Up: return kVkUp;
        case Qt::Key_Right: return kVkRight;
        case Qt::Key_Down: return kVkDown;
        case Qt::Key_Insert: return kVkInsert;
        case Qt::Key_Delete: return 46;
        default: return 0;
    }
}

}  // namespace

KeyCode KeyCodeOf(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    // Ctrl+Alt still passes, as a Ctrl key; the Alt itself is not carried.
    if ((mods & Qt::AltModifier) && !ctrl) return {};
    return MakeKeyCode(VirtualKey(key->key()), ctrl, mods & Qt::ShiftModifier);
}

bool TypesCharacter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // These three count even though their text is not printable, while arrow keys, whose text is
    // empty, fail the test below.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Backspace) return true;
    const QString text = key->text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

}  // namespace tessaly
