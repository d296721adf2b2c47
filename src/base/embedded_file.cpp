/*
 * Expands Brotli-compressed embedded files with one streaming decoder. The whole input is fed at
 * once and output is drained in 16 KiB chunks, which `decompress` appends into a single string.
 */
#include "base/embedded_file.h"

#include <brotli/decode.h>

#include <array>
#include <stdexcept>

#include "base/owned_ptr.h"

namespace quillet {

using DecoderPtr = OwnedPtr<BrotliDecoderState, BrotliDecoderDestroyInstance>;

void decompress_pieces(const EmbeddedFile& file,
                       const std::function<void(std::string_view)>& take) {
  const DecoderPtr state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!state) throw std::runtime_error("out of memory");
  size_t available_in = file.size;
  const uint8_t* next_in = file.data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<uint8_t, 16384> chunk{};
  // The loop continues only while the decoder reports a full output buffer. It stops on success,
  // on an error, or on a need for more input, which here means truncated data since every byte was
  // supplied at the start.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = chunk.size();
    uint8_t* next_out = chunk.data();
    result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    if (available_out != chunk.size()) {
      take({reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out});
    }
  }
  // Input left over after success means trailing bytes, which are treated as corruption.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
    throw std::runtime_error(std::string("corrupt embedded file ") + file.path);
  }
}

std::string decompress(const EmbeddedFile& file) {
  std::string out;
  decompress_pieces(file, [&](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace quillet
