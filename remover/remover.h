// The product file remover: asks whether to go on and whether to confirm
// each deletion, then walks the current drive from its root, depth first,
// and erases every file that is one of the product's own: a name on the
// product file list and the content of that product file.
#pragma once

// Runs the whole dialogue and walk on the platform layer, which must have
// been started; --help and --version are answered without a question.
// Returns the exit code (always 0).
int RunRemover();
