// Owned 24-bit pictures for the effect tests: rows padded past 3 * width with a marker byte, so
// that a routine writing beyond a row's pixels shows up as a changed marker.
#pragma once

#include "effects/FrameEffects.h"

#include <cstdint>
#include <random>
#include <vector>

namespace quarn::test {

inline constexpr std::uint8_t kPadMarker = 0xA5;

struct Picture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> bytes;

    // Fills every byte with the marker, then zeroes only the 3 * width pixel bytes of each row;
    // e.g. width 2 with padding 5 gives stride 11, so bytes 6 to 10 of each row stay 0xA5.
    Picture(int w, int h, int padding = 5)
        : width(w), height(h), stride(w * 3 + padding),
          bytes(static_cast<std::size_t>(stride) * h, kPadMarker) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < 3 * w; ++x) {
                at(y, x) = 0;
            }
        }
    }

    // The view points into `bytes`, so it is valid only while this picture lives and is not
    // resized.
    FramePicture view() { return FramePicture{bytes.data(), width, height, stride}; }
    // Addresses a byte within row y; `byte` counts channels, not pixels, and is not
    // bounds-checked.
    std::uint8_t& at(int y, int byte) { return bytes[static_cast<std::size_t>(y) * stride + byte]; }
    std::uint8_t* pixel(int x, int y) { return &at(y, 3 * x); }

    void fill(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = pixel(x, y);
                p[0] = c0;
                p[1] = c1;
                p[2] = c2;
            }
        }
    }

    // Writes only pixel bytes, leaving the padding marked; the same seed gives the same picture.
    void randomize(unsigned seed) {
        std::mt19937 random(seed);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < 3 * width; ++x) {
                at(y, x) = static_cast<std::uint8_t>(random() & 0xFF);
            }
        }
    }

    // With zero padding there is nothing to check, so this returns true.
    bool paddingIntact() const {
        for (int y = 0; y < height; ++y) {
            for (int x = 3 * width; x < stride; ++x) {
                if (bytes[static_cast<std::size_t>(y) * stride + x] != kPadMarker) {
                    return false;
                }
            }
        }
        return true;
    }
};

} // namespace quarn::test
