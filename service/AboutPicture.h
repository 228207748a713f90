#pragma once

#include <string>

namespace ond::service::AboutPicture
{
/** The maker's picture that the plug-in's about panel shows, as PNG bytes: drawn once, on
    first use. Any thread. */
const std::string& png();
} // namespace ond::service::AboutPicture
