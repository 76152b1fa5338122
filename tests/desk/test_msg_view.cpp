// msg-view prints what the message view shows: letters made by today's mail
// programs (Python's email package here), single-part in base64 and
// quoted-printable in UTF-8, KOI8-R and Windows-1251, HTML-only and
// multipart, decoded and read in their charsets.
#include "tests/support/ScratchDir.h"
#include "tests/support/Shell.h"

#include <gtest/gtest.h>

namespace {
const std::string kCli = std::string(MV_BINARY_DIR) + "/bin/mailvornex-cli";

struct Case {
  const char *name;
  const char *python; // builds m, an EmailMessage
  const char *shown;
};

const char *const kLetter = "Добрый день!\\nСчёт 5 на оплату, срочно. " // long enough for a soft break
                            "Прошу оплатить до пятницы, иначе поставка задержится на неделю.\\n";
const char *const kShownLetter = "Добрый день!\nСчёт 5 на оплату, срочно. "
                                 "Прошу оплатить до пятницы, иначе поставка задержится на неделю.\n";

TEST(MsgView, PrintsTheDecodedTextOfLettersAsTheViewShowsThem) {
  if (mvtest::CommandOutput("python3 -c 'print(1)' 2>/dev/null") != "1\n")
    GTEST_SKIP() << "python3 is not installed";
  std::vector<Case> cases;
  std::vector<std::string> scripts;
  for (const char *charset : {"utf-8", "koi8-r", "windows-1251"})
    for (const char *cte : {"base64", "quoted-printable"})
      scripts.push_back(std::string("m.set_content('") + kLetter + "', charset='" + charset + "', cte='" +
                        cte + "')");
  for (const std::string &script : scripts)
    cases.push_back({"", script.c_str(), kShownLetter});
  cases.push_back({"html only",
                   "m.set_content('<html><head><title>T</title><style>p{color:red}</style></head><body>"
                   "<p>Привет,&nbsp;коллеги &amp; партнёры</p><div>Строка&#32;2</div></body></html>', "
                   "subtype='html', charset='koi8-r', cte='base64')",
                   "Привет,\u00a0коллеги & партнёры\n\nСтрока 2\n"});
  // The last text part decides, as in the window: the HTML of an alternative.
  cases.push_back({"alternative",
                   "m.set_content('Простой текст', charset='koi8-r', cte='quoted-printable'); "
                   "m.add_alternative('<p>Текст <b>письма</b></p>', subtype='html', charset='utf-8')",
                   "Текст письма\n"});
  cases.push_back({"text with attachment",
                   "m.set_content('Во вложении счёт', charset='windows-1251', cte='base64'); "
                   "m.add_attachment(b'%PDF', maintype='application', subtype='pdf', filename='счёт.pdf')",
                   "Во вложении счёт\n"});

  mvtest::ScratchDir dir;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].python);
    const std::string file = dir.Utf8Path() + "m" + std::to_string(i) + ".eml";
    const std::string make = "python3 -c \"from email.message import EmailMessage\nm = EmailMessage()\n"
                             "m['From'] = 'a@example.org'\nm['Subject'] = 'x'\n" +
                             std::string(cases[i].python) + "\nopen('" + file + "', 'wb').write(bytes(m))\"";
    ASSERT_EQ(mvtest::CommandOutput(make + " 2>&1"), "");
    EXPECT_EQ(mvtest::CommandOutput(kCli + " msg-view " + file), cases[i].shown);
  }
}
} // namespace
