#pragma once
// The text of an HTML body as a plain view shows it: tags dropped (script
// and style with their content), block ends as line breaks, character
// references resolved, runs of blanks collapsed.
#include <string>
#include <string_view>

namespace mv {
// UTF-8 in, UTF-8 out.
std::string HtmlToText(std::string_view html);
} // namespace mv
