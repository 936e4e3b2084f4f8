// The texts that name address monitor layers: reduction, the connect step's connection
// string, the splitting of layer paths and the composition of a map's "AM.INI".
#include "addressmonitor/presenter/LayerPath.h"

#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/TextConvert.h"

#include <gtest/gtest.h>

#include <map>

namespace addressmonitor {
namespace {

// Turns the texts into UTF-8, so a failed comparison prints them readably.
std::string U8(std::u16string_view text) {
    return com::ToUtf8(text);
}

// The reduction the connection pool and the connection class run before opening.
TEST(LayerPath, ReductionCutsItemsAndThePrefixInAnyCase) {
    // The cut at "IMAGEPATH=" drops everything behind it: in the third row "Data Source=srv" is
    // lost because it follows the image folder. Keys and prefix are found in any letter case, but
    // the prefix only at the very start. "SQL" is shorter than the prefix and stays as it is, and
    // so does a file path.
    const struct {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"SQL:Provider=SQLOLEDB.1;Data Source=srv;LAYERNAME=kunden",
         u"Provider=SQLOLEDB.1;Data Source=srv;"},
        {u"SQL:Provider=SQLOLEDB.1;Data Source=srv;LAYERS=A;IMAGEPATH=C:\\p;",
         u"Provider=SQLOLEDB.1;Data Source=srv;"},
        {u"SQL:Provider=SQLOLEDB.1;imagepath=C:\\p;Data Source=srv", u"Provider=SQLOLEDB.1;"},
        {u"sql:Provider=SQLOLEDB.1;Data Source=srv;LAYERNAME=a",
         u"Provider=SQLOLEDB.1;Data Source=srv;"},
        // Only the first four characters are the prefix.
        {u"Sql:Data Source=SQL:x", u"Data Source=SQL:x"},
        {u"Data Source=SQL:x", u"Data Source=SQL:x"},
        {u"SQL", u"SQL"},
        {u"C:\\Maps\\Address\\k.adr\\k.MDB", u"C:\\Maps\\Address\\k.adr\\k.MDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.in));
        EXPECT_EQ(U8(ConnectionStringOf(c.in)), U8(c.out));
    }
}

TEST(LayerPath, TheConnectStepTreatsOnlyTheExactPrefixAsServer) {
    // Only the prefix is cut here; the "LAYERNAME=" item stays in, unlike in the reduction above.
    EXPECT_EQ(U8(ModelConnectionString(u"SQL:Provider=SQLOLEDB.1;Data Source=srv;LAYERNAME=A")),
              "Provider=SQLOLEDB.1;Data Source=srv;LAYERNAME=A");
    // The reduction accepts "sql:", this step does not: the whole text, prefix included, becomes
    // the data source of the Jet provider. Nor does the file's extension matter, as the ".GDB"
    // path below gets the same provider.
    EXPECT_EQ(U8(ModelConnectionString(u"sql:x.mdb")),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=sql:x.mdb");
    EXPECT_EQ(U8(ModelConnectionString(u"C:\\a\\b.GDB")),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a\\b.GDB");
}

TEST(LayerPath, LayerSelectionAndServerLayerPath) {
    EXPECT_EQ(U8(LayerSelection(u"SQL:Data Source=srv", u"Kunden")),
              "SQL:Data Source=srv;LAYERS=Kunden");
    // LayerSelection adds its ";" without looking at the end of the connection, which gives two in
    // a row here. ServerLayerPath below does look, so both of its spellings give the same text.
    EXPECT_EQ(U8(LayerSelection(u"SQL:Data Source=srv;", u"Kunden")),
              "SQL:Data Source=srv;;LAYERS=Kunden");
    EXPECT_EQ(U8(ServerLayerPath(u"Data Source=srv", u"K")), "SQL:Data Source=srv;LAYERS=K");
    EXPECT_EQ(U8(ServerLayerPath(u"Data Source=srv;", u"K")), "SQL:Data Source=srv;LAYERS=K");
    // An empty database does not end with ";", so one is added and the result is "SQL:" + ";" +
    // "LAYERS=".
    EXPECT_EQ(U8(ServerLayerPath(u"", u"")), "SQL:;LAYERS=");
}

TEST(LayerPath, AServerPathSplitsIntoConnectionLayerAndImage) {
    const auto parts = SplitExtraPath(
        u"  SQL:Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=adr;LAYERNAME=kunden;"
        u"IMAGEPATH=C:\\poi");
    // The two blanks in front are trimmed before the prefix is looked for; with them in place the
    // text would not begin with "SQL:" and would count as a file path.
    EXPECT_TRUE(parts.server);
    // The connection keeps its letter case, while the values taken out of it come back
    // upper-cased. The image item ends in ";" although the input has none there.
    EXPECT_EQ(U8(parts.path), "SQL:Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=adr;");
    EXPECT_EQ(U8(parts.chosen), "KUNDEN");
    EXPECT_TRUE(parts.hasLayerName);
    EXPECT_FALSE(parts.hasLayers);
    EXPECT_EQ(U8(parts.image), "IMAGEPATH=C:\\POI;");
    EXPECT_FALSE(parts.mapPath.has_value());
}

TEST(LayerPath, PathForms) {
    {
        const auto parts =
            SplitExtraPath(u"MAPPATH=C:\\Maps\\De;SQL:Provider=SQLOLEDB.1;Data Source=srv;");
        // The map item has to go before the prefix is looked for, because the text begins with
        // "MAPPATH=" and not with "SQL:". The ";" behind it goes as well, or the rest would begin
        // with ";SQL:".
        ASSERT_TRUE(parts.mapPath.has_value());
        EXPECT_EQ(U8(*parts.mapPath), "C:\\MAPS\\DE");
        EXPECT_TRUE(parts.server);
        EXPECT_EQ(U8(parts.path), "SQL:Provider=SQLOLEDB.1;Data Source=srv;");
    }
    {
        // Connection items after "IMAGEPATH=" are lost.
        const auto parts =
            SplitExtraPath(u"SQL:Provider=SQLOLEDB.1;IMAGEPATH=C:\\x;Data Source=srv;LAYERNAME=a");
        EXPECT_EQ(U8(parts.path), "SQL:Provider=SQLOLEDB.1;");
        // The layer name stands behind "IMAGEPATH=" and is found all the same, whereas "Data
        // Source=srv" in the same place is gone from the path.
        EXPECT_EQ(U8(parts.chosen), "A");
        EXPECT_EQ(U8(parts.image), "IMAGEPATH=C:\\X;");
    }
    {
        // "LAYERS=" is taken out before the cut at "IMAGEPATH=".
        const auto parts = SplitExtraPath(u"SQL:Data Source=srv;IMAGEPATH=C:\\img;LAYERS=Kunden");
        EXPECT_EQ(U8(parts.path), "SQL:Data Source=srv;");
        EXPECT_EQ(U8(parts.chosen), "KUNDEN");
        EXPECT_EQ(U8(parts.image), "IMAGEPATH=C:\\IMG;");
    }
    {
        const auto parts = SplitExtraPath(u"SQL:Data Source=srv;LAYERS=A, B;LAYERNAME=c");
        // "LAYERNAME=" decides what is chosen, whatever the order of the items, while layers still
        // keeps the full "LAYERS=" value.
        EXPECT_EQ(U8(parts.chosen), "C");
        EXPECT_EQ(U8(parts.layers), "A, B");
    }
    {
        const auto parts = SplitExtraPath(u"sql:Data Source=srv;");
        // In small letters the prefix does not make a server path. The text is treated as a file,
        // and as such loses its final ";" where a server path would gain one.
        EXPECT_FALSE(parts.server);
        EXPECT_EQ(U8(parts.path), "sql:Data Source=srv");
    }
    EXPECT_EQ(U8(SplitExtraPath(u"C:\\Address\\Kunden.adr\\").path),
              "C:\\Address\\Kunden.adr\\Kunden.MDB");
    // The ";" is dropped, slashes become backslashes, and the folder's name without its extension
    // gives the file: "Kunden.ADR" leads to "Kunden.MDB".
    EXPECT_EQ(U8(SplitExtraPath(u"C:/Address/Kunden.ADR;").path),
              "C:\\Address\\Kunden.ADR\\Kunden.MDB");
    // The path already names a file, so nothing is appended although its folder ends in ".adr".
    EXPECT_EQ(U8(SplitExtraPath(u"C:\\Address\\k.adr\\k.GDB;").path), "C:\\Address\\k.adr\\k.GDB");
}

TEST(LayerPath, LayerNamesAndIndexTables) {
    EXPECT_EQ(SplitLayerNames(u"A, B").size(), 2u);
    EXPECT_EQ(U8(SplitLayerNames(u"A, B")[1]), "B");
    // The name is what remains between "MAL_" and "__IDX": " mal_kunden__idx " is trimmed and
    // upper-cased to "MAL_KUNDEN__IDX" and gives "KUNDEN". Both ends must match, so "MAL_X" and
    // "XMAL_A__IDX" give none.
    const struct {
        std::u16string table;
        std::optional<std::u16string> layer;
    } cases[] = {
        {u"MAL_A__IDX", u"A"},          {u" mal_kunden__idx ", u"KUNDEN"}, {u"MAL_X", std::nullopt},
        {u"XMAL_A__IDX", std::nullopt}, {u"MAL_A__REFS", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.table));
        EXPECT_EQ(GeoIndexOfTable(c.table), c.layer);
    }
}

using Ini = std::map<std::pair<std::u16string, std::u16string>, std::u16string>;

// Stands in for the file with a map. A missing key gives an empty text, as IniLookup requires, so
// missing and empty entries look the same to the reader. Section and key must match in letter case
// here.
std::optional<AMIniConfiguration> Read(const Ini& ini) {
    return ReadAMIniConfiguration([&ini](std::u16string_view section, std::u16string_view key) {
        const auto it = ini.find({std::u16string(section), std::u16string(key)});
        return it == ini.end() ? std::u16string() : it->second;
    });
}

TEST(AMIniConfiguration, ConnectionText) {
    EXPECT_FALSE(Read({}).has_value());
    // Connection2 alone is not a configuration; it merely goes in front of Connection1.
    EXPECT_FALSE(Read({{{u"ConnectBehaviour", u"Connection2"}, u"T;"}}).has_value());
    // First row: "T;" + "|" + "S" completed to "S;" + "|" + "NumReconn=3;". Without Connection2
    // both "|" are left out, as the second row shows. In the last row "yes" is not "true", so no
    // read-only item is written.
    const struct {
        Ini ini;
        std::u16string connection;
    } cases[] = {
        {{{{u"ConnectBehaviour", u"Connection1"}, u"S"},
          {{u"ConnectBehaviour", u"Connection2"}, u"T;"},
          {{u"ConnectBehaviour", u"NumberReconnect"}, u"3"}},
         u"T;|S;|NumReconn=3;"},
        {{{{u"ConnectBehaviour", u"Connection1"}, u"S;"},
          {{u"ConnectBehaviour", u"TimeOutReconnect"}, u"20"},
          {{u"ConnectBehaviour", u"ForceReadOnly"}, u"true"}},
         u"S;TimeOutReconn=20;ForceReadOnly=true;"},
        {{{{u"ConnectBehaviour", u"Connection1"}, u"S"},
          {{u"ConnectBehaviour", u"ForceReadOnly"}, u"yes"}},
         u"S;"},
    };
    for (const auto& c : cases) {
        const auto configuration = Read(c.ini);
        ASSERT_TRUE(configuration.has_value());
        EXPECT_EQ(U8(configuration->connection), U8(c.connection));
    }
}

TEST(AMIniConfiguration, LayerEntriesWithAndWithoutImageFolder) {
    const auto configuration = Read({{{u"ConnectBehaviour", u"Connection1"}, u"S"},
                                     {{u"Layers", u"Layers"}, u"3"},
                                     {{u"Layers", u"Layer1"}, u"Kunden"},
                                     {{u"Layers", u"Layer2"}, u"Lager"},
                                     {{u"Kunden", u"ImageFolder"}, u"2"},
                                     {{u"Lager", u"ImageFolder"}, u"7"},
                                     {{u"ImageFolders", u"ImageFolder2"}, u"C:\\poi"},
                                     // Taken by a layer section without an ImageFolder key.
                                     {{u"ImageFolders", u"ImageFolder"}, u"C:\\any"}});
    ASSERT_TRUE(configuration.has_value());
    // The count decides the number of entries: "Layer3" is missing from the file but still gets an
    // empty one, so entry n stays at position n - 1.
    ASSERT_EQ(configuration->layers.size(), 3u);
    // The folder is found in two steps: [Kunden] ImageFolder=2 leads to [ImageFolders]
    // ImageFolder2. For "Lager" the number is 7 and there is no ImageFolder7, so the name stays
    // alone.
    EXPECT_EQ(U8(configuration->layers[0]), "Kunden;IMAGEPATH=C:\\poi;");
    EXPECT_EQ(U8(configuration->layers[1]), "Lager");
    // The layer without a name gets no image folder, even though the plain "ImageFolder" key
    // exists.
    EXPECT_EQ(U8(configuration->layers[2]), "");
}

// A damaged "Layers" count reads the first kMaxAMIniLayers entries at once instead of
// looking up two billion keys.
TEST(AMIniConfiguration, AnOversizedLayerCountIsCutToTheLimit) {
    // stated is what the file says and read is what is looked up. A number too large for 32 bits
    // is held at 2147483647, a negative one is reported unchanged but reads nothing, and a text
    // that is no number counts as 0. The rows 1000 and 1001 lie on either side of the limit.
    const struct {
        const char16_t* count;
        int64_t stated;
        size_t read;
    } cases[] = {
        {u"2147483647", 2147483647, 1000},
        {u"99999999999999", 2147483647, 1000},
        {u"1001", 1001, 1000},
        {u"1000", 1000, 1000},
        {u"-5", -5, 0},
        {u"x", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.count));
        int lookups = 0;
        const auto configuration = ReadAMIniConfiguration(
            [&](std::u16string_view section, std::u16string_view key) -> std::u16string {
                ++lookups;
                if (section == u"ConnectBehaviour" && key == u"Connection1") {
                    return u"S";
                }
                if (section == u"Layers" && key == u"Layers") {
                    return c.count;
                }
                return key == u"Layer1" ? u"Kunden" : u"";
            });
        ASSERT_TRUE(configuration.has_value());
        EXPECT_EQ(configuration->statedLayers, c.stated);
        ASSERT_EQ(configuration->layers.size(), c.read);
        if (c.read > 0) {
            EXPECT_EQ(U8(configuration->layers[0]), "Kunden");
        }
        // Up to three lookups for each entry (its name, its section's folder number and the folder
        // itself) and ten to spare for the single keys give at most 3010, whatever count the file
        // states.
        EXPECT_LE(lookups, 3 * 1000 + 10);
    }
}

} // namespace
} // namespace addressmonitor
