#pragma once
// An attribute layer for tests: per tile the records a test lists, per link (found by its two
// node keys in either direction) a toll info and a street number. A tile or link the test did
// not list answers -1. Header only; one thread.

#include "kernel/network/AttributeLayer.h"

#include <map>
#include <string>
#include <vector>

class FakeAttributeLayer final : public AttributeLayer {
public:
    struct LinkTexts {
        UniqueGeoID a;
        UniqueGeoID b;
        std::string tollInfo;
        std::string streetNumber;
    };

    std::map<uint32_t, std::vector<AttributeLayerRecord>> tiles;
    std::vector<LinkTexts> links;

    int32_t GetTileRecords(uint32_t tile, std::vector<AttributeLayerRecord>& records) override {
        records.clear();
        const auto found = tiles.find(tile);
        if (found == tiles.end()) {
            return -1;
        }
        records = found->second;
        return 0;
    }

    int32_t GetLinkTexts(const UniqueGeoID& from, const UniqueGeoID& to, std::string& tollInfo,
                         std::string& streetNumber) override {
        tollInfo.clear();
        streetNumber.clear();
        for (const LinkTexts& link : links) {
            if ((link.a == from && link.b == to) || (link.a == to && link.b == from)) {
                tollInfo = link.tollInfo;
                streetNumber = link.streetNumber;
                return 0;
            }
        }
        return -1;
    }
};
