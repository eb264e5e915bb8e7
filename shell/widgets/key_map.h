// Qt's keys in the terms of the key rules: the one place where Qt key
// numbers become the rules' virtual-key codes.
#pragma once

#include "shell/editor_rules.h"

class QKeyEvent;

namespace tessaly {

// The key-down as the rules see it. A key with Alt alone is a system key and
// counts as none; keys the rules have no use for have virtual-key code 0.
KeyCode KeyCodeOf(const QKeyEvent* key);

// A key that, besides its key-down, types a character into the field.
bool TypesCharacter(const QKeyEvent* key);

}  // namespace tessaly
