#pragma once

#include "AccountStore.h"

#include <string>

namespace ond::service
{
/** The HTML of the website's pages. Every text that comes from a user is escaped here. */
namespace WebsitePages
{
/** A complete page with the site navigation; `bodyHtml` is already markup. */
std::string page (const std::string& baseUrl, const std::string& title, const std::string& bodyHtml);

std::string home (const std::string& baseUrl);
std::string login (const std::string& baseUrl, const std::string& error);
std::string registration (const std::string& baseUrl, const std::string& error);
std::string account (const std::string& baseUrl, const AccountStore::Account& account);
std::string pricing (const std::string& baseUrl);
std::string credits (const std::string& baseUrl, const AccountStore::Account* account);
std::string download (const std::string& baseUrl);
std::string message (const std::string& baseUrl, const std::string& title, const std::string& text);
} // namespace WebsitePages
} // namespace ond::service
