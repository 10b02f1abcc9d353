// The way into a menu that is switched off: a key on the remote while the
// receiver starts, so that an image that starts and then fails can be left.
#pragma once

// Watches the remote for 0.3 s in WaitKey's steps; whether a key came. The
// hide key runs its effect and does not count; nor does a key that ended the
// wait before and is still held, until it has been let go (0.15 s without a
// key) and pressed again.
bool EscapeKeySeen();

// Lets the key that brought the menu up go unacted on: waits until the remote
// has been quiet for 0.6 s, longer than a held key's first repeat takes, or at
// most 10 s. Polls the remote; the hide key runs its effect.
void LetEscapeKeyGo();
