// Whether the player can show a picture, judged with the decoders it uses:
// the project's PNG decoder for PNG, the layer's picture loader for the rest.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// "PNG", "JPEG", "GIF", "BMP" or "ICO" by the file's signature; "" for anything else.
std::string PictureFormat(std::span<const std::uint8_t> bytes);
// "" when the player can show the picture, else why not.
std::string CheckPicture(std::span<const std::uint8_t> bytes);
