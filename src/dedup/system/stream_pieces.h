// How much one read or write on a standard handle may move. Consoles of Windows
// 7 fail a single read or write of 64 KiB and more on a console handle (error 8,
// not enough storage), so a console gets pieces of 32 KiB; files and pipes take
// large pieces, which cost fewer calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace chenglan {

inline constexpr size_t kConsolePiece = size_t{32} << 10;
inline constexpr size_t kStreamPiece = size_t{64} << 20;

inline size_t PieceFor(bool console) { return console ? kConsolePiece : kStreamPiece; }

// One system write of at most the piece's bytes: how many it took, or a
// negative number when it failed. Taking none counts as failing.
using WriteOnce = std::function<int64_t(const char* data, size_t bytes)>;

// Writes all of bytes in pieces of at most `piece` bytes, going on after a
// write that took part of its piece. False on the first failure.
bool WriteInPieces(std::string_view bytes, size_t piece, const WriteOnce& write);

}  // namespace chenglan
