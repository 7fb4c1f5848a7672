// The product file remover: asks whether to go on and whether to confirm
// each deletion, then walks the current drive from its root, depth first,
// and erases every file whose name is in the product file list.
#pragma once

// Runs the whole dialogue and walk on the platform layer, which must have
// been started. Returns the exit code (always 0).
int RunRemover();
