/*
 * Exercises the editing of single lines in a language file at two levels. A table of inputs goes
 * through edit_lang_bytes by way of small helpers that build the edits, and the result is compared
 * byte for byte with the expected output. A last test runs edit_lang_file on a real folder and
 * checks the content, the mode, what is left beside the file, and the answers for a missing file
 * and for a folder at the path. An edit finds its line by a list of keys or by a key prefix, and
 * its place says where the line goes when no line matched.
 */
#include "ZipFixtures.h"

#include "commands/LangFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace tessivar;
using namespace tessivar::testing;
using commands::LangLineEdit;
using Place = LangLineEdit::WhenMissing;

namespace {

// The prefix comes last here although the struct holds it second, so that most rows can leave it
// out. Without further arguments an edit matches by its keys alone and adds a missing line at the
// end.
LangLineEdit edit(std::vector<std::string> keys, std::string line, Place place = Place::End,
                  std::optional<std::string> prefix = std::nullopt) {
    return LangLineEdit{std::move(keys), std::move(prefix), std::move(line), place};
}
// Place::Start matters when the key has no line yet: the new line then goes above the existing
// ones, below a byte-order mark if there is one. A line that is found is replaced where it stands.
LangLineEdit name(const std::string& value) {
    return edit({"pack.name"}, "pack.name=" + value, Place::Start);
}
LangLineEdit description(const std::string& value) {
    return edit({"pack.description"}, "pack.description=" + value, Place::Start);
}

// The span borrows the input's bytes, which outlive the call. The result is taken by iterators
// into a string, so zero bytes and bytes that are no UTF-8 are compared like any others.
std::string edited(std::string_view input, const std::vector<LangLineEdit>& edits) {
    auto bytes = commands::edit_lang_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), edits);
    return std::string(bytes.begin(), bytes.end());
}

// One row of the table; `what` is printed when the row fails, so it has to tell the rule the row
// stands for.
struct Case {
    const char* what;
    std::string input;
    std::vector<LangLineEdit> edits;
    std::string output;
};

TEST(LangFile, EditsOnlyTheNamedLinesEveryOtherByteAsItWas) {
    // At the start of an input the mark must stay first. In the row about trimmed keys it opens
    // the second line instead, where it counts as white space around the key and disappears with
    // the line that is replaced.
    const std::string bom = "\xef\xbb\xbf";
    // Worked through for the foreign skin pack: the prefix finds skinpack.FooPack, the old key
    // skin.FooPack.knight finds the knight's line, and neither key of the dragon has a line, so
    // that one is added at the end with the file's CRLF. The red cape is named by no edit and
    // stays.
    const Case cases[] = {
        {"only the named line changes; empty values, comments, blanks and order stay",
         "## made by Ann\npotion.potency.0=\npack.name=Old\n\nitem.a=A = B\n",
         {name("New")},
         "## made by Ann\npotion.potency.0=\npack.name=New\n\nitem.a=A = B\n"},
        {"CRLF line ends stay, the edited line's included, and an added line takes them",
         "pack.name=Old\r\nitem.a=A\r\n",
         {name("New"), description("Text")},
         "pack.description=Text\r\npack.name=New\r\nitem.a=A\r\n"},
        {"a key with blanks around it is found, and a last line without line end keeps having none",
         "item.a=A\n  pack.description = old text",
         {description("New")},
         "item.a=A\npack.description=New"},
        {"lines to add at the end follow a last line that had no line end",
         "item.a=A",
         {edit({"item.b"}, "item.b=B")},
         "item.a=A\nitem.b=B\n"},
        {"a key prefix replaces a line of another key, but no longer key under it",
         "skinpack.Old=Old Skins\nskinpack.Old.by=By Ann\nskin.Old.a=A\n",
         {edit({"skinpack.New"}, "skinpack.New=New", Place::Start, "skinpack.")},
         "skinpack.New=New\nskinpack.Old.by=By Ann\nskin.Old.a=A\n"},
        {"a key an edit names whole goes to that edit before any prefix",
         "skinpack.Other=x\n",
         {edit({"skinpack.New"}, "skinpack.New=A", Place::Start, "skinpack."),
          edit({"skinpack.Other"}, "skinpack.Other=B")},
         "skinpack.New=A\nskinpack.Other=B\n"},
        {"a foreign skin pack renamed: its name line by the prefix, each skin's line by its old key",
         "## Foo Pack by Ann\r\nskinpack.FooPack=Foo Skins\r\nskin.FooPack.knight=Sir Knight\r\n"
         "skin.FooPack.red_cape=Red Cape\r\n",
         {edit({"skinpack.Foo2"}, "skinpack.Foo2=Foo Skins", Place::Start, "skinpack."),
          edit({"skin.FooPack.knight", "skin.Foo2.Sir_Knight"}, "skin.Foo2.Sir_Knight=Sir Knight"),
          edit({"skin.FooPack.dragon", "skin.Foo2.Dragon"}, "skin.Foo2.Dragon=Dragon")},
         "## Foo Pack by Ann\r\nskinpack.Foo2=Foo Skins\r\nskin.Foo2.Sir_Knight=Sir Knight\r\n"
         "skin.FooPack.red_cape=Red Cape\r\nskin.Foo2.Dragon=Dragon\r\n"},
        {"every line of a key is replaced, as the game reads the last",
         "pack.name=A\npack.name=B\n",
         {name("C")},
         "pack.name=C\npack.name=C\n"},
        {"of two edits of one key the first replaces its line and the second is added",
         "item.a=1\n",
         {edit({"item.a"}, "item.a=2"), edit({"item.a"}, "item.a=3")},
         "item.a=2\nitem.a=3\n"},
        {"an empty file gets the lines", "", {name("N")}, "pack.name=N\n"},
        {"a byte-order mark stays first, added lines after it, and bytes that are no UTF-8 travel",
         bom + "pack.name=Old\r\nitem.latin1=\xe9\xff\r\n",
         {name("Ch\xc3\xa2teau"), description("D")},
         bom + "pack.description=D\r\npack.name=Ch\xc3\xa2teau\r\nitem.latin1=\xe9\xff\r\n"},
        {"a file of only a byte-order mark gets the lines after it",
         bom,
         {name("N"), edit({"x"}, "x=1")},
         bom + "pack.name=N\nx=1\n"},
        {"keys are read as the page reads them: any white space and marks trimmed, bad bytes as U+FFFD",
         "pack.name\xc2\xa0\xe3\x80\x80=x\n" + bom + "pack.description=y\npack.\xffname=z\nbad.\xc3=q\n",
         {name("N"), description("D"), edit({"bad.\xef\xbf\xbd"}, "bad.fixed=1")},
         "pack.name=N\npack.description=D\npack.\xffname=z\nbad.fixed=1\n"},
        {"a line break inside an edit's line, of any kind, is written as the game writes one",
         "pack.name=Old\r\n",
         {description("A\nB\r\nC\rD"), edit({"x"}, "x=1\n")},
         "pack.description=A~LINEBREAK~B~LINEBREAK~C~LINEBREAK~D\r\npack.name=Old\r\nx=1~LINEBREAK~\r\n"},
        {"a blank key stands for a line with nothing before its '='",
         "a=1\n  =old\n",
         {edit({""}, "=new")},
         "a=1\n=new\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edited(c.input, c.edits), c.output) << c.what;
}

TEST(LangFile, ReplacesTheFileOnDiskOnceWholeAndSaysWhenThereIsNone) {
    TempDir dir;
    const std::string path = dir / "en_US.lang";
    write_file(path, "## by Ann\r\npack.name=Old\r\n");
    ::chmod(path.c_str(), 0640);
    std::vector<LangLineEdit> edits{name("New"), description("D")};

    auto done = commands::edit_lang_file(path, edits);
    ASSERT_FALSE(done.is_error()) << done.error().message();
    EXPECT_TRUE(done.value());
    // The description had no line, so it lands above even the leading comment and takes the file's
    // CRLF; the name is replaced in place.
    EXPECT_EQ(read_file(path), "pack.description=D\r\n## by Ann\r\npack.name=New\r\n");
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The write may put a new file in the old one's place, so the mode has to be carried over. The
    // mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Only the file itself is left: nothing of the write beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A missing file is an answer, not an error: the value is false and no file is created from
    // the edits.
    auto missing = commands::edit_lang_file(dir / "fr_FR.lang", edits);
    ASSERT_FALSE(missing.is_error());
    EXPECT_FALSE(missing.value());
    EXPECT_FALSE(exists(dir / "fr_FR.lang"));

    // A folder at the path is there but cannot be edited, so it must come back as an error and not
    // as the false of a missing file.
    std::filesystem::create_directory(dir / "de_DE.lang");
    EXPECT_TRUE(commands::edit_lang_file(dir / "de_DE.lang", edits).is_error());
}

} // namespace
