/*
 * Runs command lines through HostOptions::parse and checks the options or the error that come
 * back. A table covers what is accepted and what is refused, comparing four fields as one joined
 * string. Export, import, category, dry run and version are outside that string, so the later
 * tests read those fields directly. The last test compares the help text with a list of option
 * names kept by hand here, which has to grow with the options.
 */
#include "host/app/HostOptions.h"

#include <gtest/gtest.h>

namespace {

struct OptionsCase
{
    const char* name;
    QStringList arguments;
    // "db|user|screenshot|help" when understood, otherwise empty with an error expected.
    const char* parsed;
};

// Empty fields keep their place, so untouched options give "|||" and help alone gives "|||help".
// The scripting fields do not show: for "a script's export" the expected "x.db|||" says that the
// line is understood and the database taken from it.
QString shown(const HostOptions& o)
{
    return QStringList { o.database, o.user, o.screenshot, o.help ? "help" : "" }.join('|');
}

TEST(HostOptions, ParsesOrRefusesTheCommandLine)
{
    const OptionsCase cases[] = {
        { "nothing gives the defaults", {}, "|||" },
        { "every option", { "--db", "/tmp/a b.db", "--user", "张三", "--screenshot", "out.png" },
            "/tmp/a b.db|张三|out.png|" },
        { "equals form", { "--db=x.db", "--user=admin" }, "x.db|admin||" },
        { "long help", { "--help" }, "|||help" },
        { "short help", { "-h" }, "|||help" },
        { "unknown option", { "--database", "x.db" }, nullptr },
        { "option without its value", { "--db" }, nullptr },
        { "empty value is not a silent default", { "--db=" }, nullptr },
        { "stray argument", { "x.db" }, nullptr },
        { "a script's export", { "--db=x.db", "--export", "out.csv", "--category", "2" }, "x.db|||" },
        { "a script's import", { "--import", "in.xlsx", "--dry-run" }, "|||" },
        { "two jobs in one run", { "--export", "out.csv", "--import", "in.xlsx" }, nullptr },
        { "a screenshot and an export", { "--screenshot", "x.png", "--export", "out.csv" }, nullptr },
        { "a category without an export", { "--category", "2" }, nullptr },
        { "a dry run without an import", { "--export", "out.csv", "--dry-run" }, nullptr },
        { "an empty export file", { "--export=" }, nullptr },
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The program name goes first, as in a real argument list, so the rows hold what follows
        // it.
        const HostOptions o = HostOptions::parse(QStringList { "qlhost" } + c.arguments);
        // A null `parsed` means refusal; "|||" is an accepted line that leaves the four fields at
        // their defaults.
        if (c.parsed) {
            EXPECT_EQ(o.error.toStdString(), "");
            EXPECT_EQ(shown(o).toStdString(), c.parsed);
        } else {
            EXPECT_FALSE(o.error.isEmpty());
        }
    }
}

TEST(HostOptions, ScriptedExportAndImportKeepTheirFiles)
{
    const HostOptions exporting
        = HostOptions::parse({ "qlhost", "--export", "/tmp/a b.csv", "--category", "12" });
    EXPECT_EQ(exporting.exportFile, "/tmp/a b.csv");
    EXPECT_EQ(exporting.category, "12");
    EXPECT_TRUE(exporting.scripted());
    const HostOptions importing = HostOptions::parse({ "qlhost", "--import", "in.xlsx", "--dry-run" });
    EXPECT_EQ(importing.importFile, "in.xlsx");
    EXPECT_TRUE(importing.dryRun);
    EXPECT_TRUE(importing.scripted());
    EXPECT_FALSE(HostOptions::parse({ "qlhost" }).scripted());
}

TEST(HostOptions, VersionIsAnOptionOfItsOwn)
{
    EXPECT_TRUE(HostOptions::parse({ "qlhost", "--version" }).version);
    EXPECT_FALSE(HostOptions::parse({ "qlhost", "--help" }).version);
}

TEST(HostOptions, HelpNamesEveryOption)
{
    const QString help = HostOptions::helpText();
    for (const char* option : { "--db", "--user", "--screenshot", "--export", "--category", "--import",
             "--dry-run", "--help", "--version" })
        EXPECT_TRUE(help.contains(option)) << option;
}

} // namespace
