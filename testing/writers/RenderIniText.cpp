#include "testing/writers/RenderIniText.h"

#include <string>

namespace fixtures {
namespace {

void Key(std::string& text, const std::string& key, const std::string& value) {
    text += key;
    text += '=';
    text += value;
    text += '\n';
}

void Section(std::string& text, const std::string& name) {
    text += '[';
    text += name;
    text += "]\n";
}

} // namespace

std::string RenderIniText(int countries) {
    std::string text;
    Section(text, "map");
    Key(text, "backgroundcolor", "12189439");
    Key(text, "maxresolution", "0.04");
    Key(text, "totalrect", "0,8323072,8323072,2080768");
    Section(text, "detail");
    Key(text, "street", "1");
    Key(text, "town", "1");
    Section(text, "dim");
    Key(text, "street", "-0.2");
    Section(text, "config.leveling");
    for (int level = 1; level < 8; ++level) {
        Key(text, "level" + std::to_string(level) + "from", std::to_string(level * level * 30));
    }
    Section(text, "config.fontmap");
    for (int i = 0; i < 40; ++i) {
        Key(text, std::to_string(i), "Arial," + std::to_string(-8 - i % 30) + ",700,0,0,8,1,0,1");
    }
    Section(text, "config.townregions");
    Key(text, "number", "11");
    for (int r = 0; r < 10; ++r) {
        Key(text, std::to_string(r), std::to_string((r + 1) * (r + 1) * 10));
    }
    Section(text, "config.townfonts");
    for (int k = 0; k < 16; ++k) {
        Key(text, std::to_string(k), "1,2,3,4,5,6,7,8,9,10,11");
    }
    Section(text, "config.town.namethreshold");
    for (int k = 0; k < 16; ++k) {
        Key(text, std::to_string(k), std::to_string(50000 / (k + 1)));
    }
    Section(text, "config.streetregions");
    Key(text, "number", "4");
    Section(text, "config.streetfonts");
    for (int k = 0; k < 9; ++k) {
        Key(text, std::to_string(k), "5,5,6,6");
    }
    Section(text, "config.streeti.colorbytype");
    for (int k = 0; k < 15; ++k) {
        Key(text, std::to_string(k), std::to_string(65535 + k));
    }
    Section(text, "config.street.width");
    for (int k = 0; k < 16; ++k) {
        Key(text, std::to_string(k), "1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    }
    Section(text, "config.street.threshold");
    for (int k = 0; k < 9; ++k) {
        Key(text, std::to_string(k), std::to_string(9999 / (k + 1)));
    }
    Section(text, "config.sign.international");
    for (int i = 0; i < countries; ++i) {
        Key(text, "countrycode" + std::to_string(i), std::to_string(100 + i));
        Key(text, "signbackgroundcolor" + std::to_string(i), "1,2,3,4,5,6,7,8");
        Key(text, "signfontcolor" + std::to_string(i), "8,7,6,5,4,3,2,1");
    }
    Section(text, "config.background.countrycode");
    for (int i = 0; i < countries; ++i) {
        Key(text, "countrycode" + std::to_string(i), std::to_string(100 + i));
    }
    for (int i = 0; i <= countries; ++i) {
        const std::string suffix = i == 0 ? "" : "." + std::to_string(99 + i);
        Section(text, "config.background.colorbytype" + suffix);
        for (int t = 0; t < 36; ++t) {
            Key(text, std::to_string(t), std::to_string(0x101010 * (t % 15)));
        }
        Section(text, "config.background.namethreshold" + suffix);
        for (int t = 0; t < 36; ++t) {
            Key(text, std::to_string(t), std::to_string(t % 7));
        }
    }
    return text;
}

} // namespace fixtures
