// Rc4: the stream cipher with which Jet masks part of its header page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet::mdb {

// XORs `n` bytes at `data` with the key stream of `key` (applying it twice restores the input).
void Rc4Apply(const std::uint8_t* key, std::size_t key_len, std::uint8_t* data, std::size_t n);

}  // namespace jet::mdb
