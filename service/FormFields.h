#pragma once

#include <httplib.h>

#include <string>

namespace ond::service
{
/** The fields of a form request, whether it was sent url-encoded or as multipart/form-data. */
class FormFields
{
public:
    explicit FormFields (const httplib::Request& request);

    /** The text of a field, or "" when it is absent. */
    std::string value (const std::string& name) const;

    bool has (const std::string& name) const;

    /** An uploaded file part, or nullptr when the field is absent or carries no file name. */
    const httplib::MultipartFormData* file (const std::string& name) const;

private:
    const httplib::Request& req;
};
} // namespace ond::service
