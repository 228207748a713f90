/*
 * Reads named form fields in either encoding: plain parameters are checked before multipart parts,
 * so a parameter wins over a part of the same name. The request is held by reference and must
 * outlive this object.
 */
#include "FormFields.h"

namespace ond::service
{
FormFields::FormFields (const httplib::Request& request) : req (request) {}

std::string FormFields::value (const std::string& name) const
{
    if (req.has_param (name.c_str()))
        return req.get_param_value (name.c_str());

    if (req.has_file (name.c_str()))
        return req.get_file_value (name.c_str()).content;

    return {};
}

bool FormFields::has (const std::string& name) const
{
    return req.has_param (name.c_str()) || req.has_file (name.c_str());
}

const httplib::MultipartFormData* FormFields::file (const std::string& name) const
{
    const auto it = req.files.find (name);
    // A part without a file name counts as text rather than an upload.
    return it != req.files.end() && ! it->second.filename.empty() ? &it->second : nullptr;
}
} // namespace ond::service
