// Files a model names besides itself (a glTF's buffers, an OBJ's material libraries) are read only
// when they lie inside the model's own folder (after following links), are regular files (not a
// FIFO that blocks, not a device) and are no larger than a limit; otherwise they are refused with
// the reference named. A "data:" URI is not a file and is read from memory by the reader.
#pragma once

#include <cstdint>
#include <string>

namespace ostrana::cad {

constexpr uint64_t MaxReferencedFile = uint64_t{1} << 30;

// Empty when `reference`, relative to the folder of `model`, may be read (its path then in
// `resolved`); else why not, naming the reference.
std::string RefuseReference(const std::string& model, const std::string& reference, std::string* resolved);

// Every file Open CASCADE's readers open through its file-system layer (the glTF reader and its
// buffers) from now on must be `model` or pass RefuseReference for it; refused ones are not opened
// and the first refusal is kept for the message.
void ReadOnlyBeside(const std::string& model);
// The first refusal since ReadOnlyBeside; empty when none.
std::string FirstRefusal();

} // namespace ostrana::cad
