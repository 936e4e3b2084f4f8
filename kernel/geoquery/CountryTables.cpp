/*
 * Answers lookups between country numbers, code texts, names and regions from two constant tables.
 * Lookups by country text, by number or by country and region go through hash maps that Indexes()
 * builds from the rows on first use; a region code or a region text is searched by a scan of the
 * short region table. CountryCodeOfText can yield the number of a region, such as 136, which
 * CountryOfCode and RegionOfCode split into country 100 and region 36. The order of the country
 * rows carries meaning, since several of them share a number or a text and the last one is used.
 */
#include "kernel/geoquery/CountryTables.h"

#include "platform/base/CaseFold.h"

#include <unordered_map>

namespace geoquery {

namespace {

// The country rows: number, vehicle code, ISO 3166 alpha-2, alpha-3, subdivision, name.
constexpr std::array<CountryRow, 359> kCountryRows = {{
    {1, {u"CZ", u"CZ", u"CZE", u"", u"Tschechische Republik"}},
    {2, {u"SK", u"SK", u"SVK", u"", u"Slowakische Republik"}},
    {7, {u"RSM", u"SM", u"SMR", u"", u"San Marino"}},
    {10, {u"PR", u"PR", u"PRI", u"", u"Puerto Rico"}},
    {11, {u"EW", u"EE", u"EST", u"", u"Estland"}},
    {11, {u"EST", u"EE", u"EST", u"", u"Estland"}},
    {12, {u"GEO", u"GE", u"GEO", u"", u"Georgien"}},
    {12, {u"GE", u"GE", u"GEO", u"", u"Georgien"}},
    {13, {u"LV", u"LV", u"LVA", u"", u"Lettland"}},
    {14, {u"LT", u"LT", u"LTU", u"", u"Litauen"}},
    {15, {u"MD", u"MD", u"MDA", u"", u"Moldawien"}},
    {16, {u"RUS", u"RU", u"RUS", u"", u"Rußland"}},
    {17, {u"UA", u"UA", u"UKR", u"", u"Ukraine"}},
    {18, {u"BY", u"BY", u"BLR", u"", u"Weißrußland"}},
    {20, {u"ET", u"EG", u"EGY", u"", u"Ägypten"}},
    {27, {u"ZA", u"ZA", u"ZAF", u"", u"Südafrika"}},
    {30, {u"GR", u"GR", u"GRC", u"", u"Griechenland"}},
    {32, {u"B", u"BE", u"BEL", u"", u"Belgien"}},
    {33, {u"F", u"FR", u"FRA", u"", u"Frankreich"}},
    {34, {u"E", u"ES", u"ESP", u"", u"Spanien"}},
    {36, {u"H", u"HU", u"HUN", u"", u"Ungarn"}},
    {39, {u"I", u"IT", u"ITA", u"", u"Italien"}},
    {40, {u"RO", u"RO", u"ROM", u"", u"Rumänien"}},
    {40, {u"RO", u"RO", u"ROU", u"", u"Rumänien"}},
    {41, {u"CH", u"CH", u"CHE", u"", u"Schweiz"}},
    {43, {u"A", u"AT", u"AUT", u"", u"Österreich"}},
    {45, {u"DK", u"DK", u"DNK", u"", u"Dänemark"}},
    {46, {u"S", u"SE", u"SWE", u"", u"Schweden"}},
    {48, {u"PL", u"PL", u"POL", u"", u"Polen"}},
    {49, {u"D", u"DE", u"DEU", u"", u"Deutschland"}},
    {50, {u"GBZ", u"GI", u"GIB", u"", u"Gibraltar"}},
    {51, {u"P", u"PT", u"PRT", u"", u"Portugal"}},
    {52, {u"L", u"LU", u"LUX", u"", u"Luxemburg"}},
    {53, {u"IRL", u"IE", u"IRL", u"", u"Irland"}},
    {54, {u"IS", u"IS", u"ISL", u"", u"Island"}},
    {55, {u"AL", u"AL", u"ALB", u"", u"Albanien"}},
    {56, {u"MT", u"MT", u"MLT", u"", u"Malta"}},
    {56, {u"M", u"MT", u"MLT", u"", u"Malta"}},
    {57, {u"CY", u"CY", u"CYP", u"", u"Zypern"}},
    {58, {u"FIN", u"FI", u"FIN", u"", u"Finnland"}},
    {59, {u"BG", u"BG", u"BGR", u"", u"Bulgarien"}},
    {60, {u"MAL", u"MY", u"MYS", u"", u"Malaysia"}},
    {61, {u"RL", u"LB", u"LBN", u"", u"Libanon"}},
    {62, {u"AND", u"AD", u"AND", u"", u"Andorra"}},
    {63, {u"SYR", u"SY", u"SYR", u"", u"Syrien"}},
    {65, {u"SGP", u"SG", u"SGP", u"", u"Singapore"}},
    {66, {u"KSA", u"SA", u"SAU", u"", u"Saudi-Arabien"}},
    {71, {u"LAR", u"LY", u"LBY", u"", u"Libyen"}},
    {74, {u"UZ", u"UZ", u"UZB", u"", u"Uzbekistan"}},
    {75, {u"FL", u"LI", u"LIE", u"", u"Liechtenstein"}},
    {76, {u"MA", u"MA", u"MAR", u"", u"Marokko"}},
    {77, {u"DZ", u"DZ", u"DZA", u"", u"Algerien"}},
    {78, {u"TN", u"TN", u"TUN", u"", u"Tunesien"}},
    {79, {u"DAS", u"EH", u"ESH", u"", u"West-Sahara"}},
    {80, {u"RIM", u"MR", u"MRT", u"", u"Mauretanien"}},
    {82, {u"ROK", u"KR", u"KOR", u"", u"Süd Korea (Rep.)"}},
    {83, {u"JO", u"JO", u"JOR", u"", u"Jordanien"}},
    {83, {u"JOR", u"JO", u"JOR", u"", u"Jordanien"}},
    {84, {u"VN", u"VN", u"VNM", u"", u"Vietnam"}},
    {85, {u"HR", u"HR", u"HRV", u"", u"Kroatien"}},
    {86, {u"SLO", u"SI", u"SVN", u"", u"Slowenien"}},
    {87, {u"BIH", u"BA", u"BIH", u"", u"Bosnien"}},
    {89, {u"MK", u"MK", u"MKD", u"", u"Mazedonien"}},
    {90, {u"TR", u"TR", u"TUR", u"", u"Türkei"}},
    {91, {u"IND", u"IN", u"IND", u"", u"Indien"}},
    {92, {u"PK", u"PK", u"PAK", u"", u"Pakistan"}},
    {93, {u"MC", u"MC", u"MCO", u"", u"Monaco"}},
    {94, {u"AZ", u"AZ", u"AZE", u"", u"Aserbaidschan"}},
    {95, {u"ARM", u"AM", u"ARM", u"", u"Armenien"}},
    {95, {u"AM", u"AM", u"ARM", u"", u"Armenien"}},
    {96, {u"V", u"VA", u"VAT", u"", u"Vatikanstadt"}},
    {98, {u"FR", u"FO", u"FRO", u"", u"Färöer"}},
    {101, {u"ALA", u"", u"", u"AL", u"US Alabama"}},
    {102, {u"AK", u"", u"", u"AK", u"US Alaska"}},
    {104, {u"ARZ", u"", u"", u"AZ", u"US Arizona"}},
    {105, {u"AR", u"", u"", u"AR", u"US Arkansas"}},
    {106, {u"CA", u"", u"", u"CA", u"US California"}},
    {108, {u"COL", u"", u"", u"CO", u"US Colorado"}},
    {109, {u"CT", u"", u"", u"CT", u"US Connecticut"}},
    {110, {u"DE", u"", u"", u"DE", u"US Delaware"}},
    {111, {u"DC", u"", u"", u"DC", u"US District of Columbia"}},
    {112, {u"FLO", u"", u"", u"FL", u"US Florida"}},
    {113, {u"GA", u"", u"", u"GA", u"US Georgia"}},
    {115, {u"HI", u"", u"", u"HI", u"US Hawaii"}},
    {116, {u"ID", u"", u"", u"ID", u"US Idaho"}},
    {117, {u"ILL", u"", u"", u"IL", u"US Illinois"}},
    {118, {u"IN", u"", u"", u"IN", u"US Indiana"}},
    {119, {u"IA", u"", u"", u"IA", u"US Iowa"}},
    {120, {u"KAN", u"", u"", u"KS", u"US Kansas"}},
    {121, {u"KY", u"", u"", u"KY", u"US Kentucky"}},
    {122, {u"LA", u"", u"", u"LA", u"US Louisiana"}},
    {123, {u"ME", u"", u"", u"ME", u"US Maine"}},
    {124, {u"MAR", u"", u"", u"MD", u"US Maryland"}},
    {125, {u"MAS", u"", u"", u"MA", u"US Massachusetts"}},
    {126, {u"MI", u"", u"", u"MI", u"US Michigan"}},
    {127, {u"MN", u"", u"", u"MN", u"US Minnesota"}},
    {128, {u"MSS", u"", u"", u"MS", u"US Mississippi"}},
    {129, {u"MO", u"", u"", u"MO", u"US Missouri"}},
    {130, {u"MTA", u"", u"", u"MT", u"US Montana"}},
    {131, {u"NEB", u"", u"", u"NE", u"US Nebraska"}},
    {132, {u"NV", u"", u"", u"NV", u"US Nevada"}},
    {133, {u"NHA", u"", u"", u"NH", u"US New Hampshire"}},
    {134, {u"NJ", u"", u"", u"NJ", u"US New Jersey"}},
    {135, {u"NM", u"", u"", u"NM", u"US New Mexico"}},
    {136, {u"NY", u"", u"", u"NY", u"US New York"}},
    {137, {u"NCA", u"", u"", u"NC", u"US North Carolina"}},
    {138, {u"ND", u"", u"", u"ND", u"US North Dakota"}},
    {139, {u"OH", u"", u"", u"OH", u"US Ohio"}},
    {140, {u"OK", u"", u"", u"OK", u"US Oklahoma"}},
    {141, {u"OR", u"", u"", u"OR", u"US Oregon"}},
    {142, {u"PEN", u"", u"", u"PA", u"US Pennsylvania"}},
    {144, {u"RIS", u"", u"", u"RI", u"US Rhode Island"}},
    {145, {u"SC", u"", u"", u"SC", u"US South Carolina"}},
    {146, {u"SDA", u"", u"", u"SD", u"US South Dakota"}},
    {147, {u"TNS", u"", u"", u"TN", u"US Tennessee"}},
    {148, {u"TX", u"", u"", u"TX", u"US Texas"}},
    {149, {u"UT", u"", u"", u"UT", u"US Utah"}},
    {150, {u"VT", u"", u"", u"VT", u"US Vermont"}},
    {151, {u"VA", u"", u"", u"VA", u"US Virginia"}},
    {153, {u"WA", u"", u"", u"WA", u"US Washington"}},
    {154, {u"WVI", u"", u"", u"WV", u"US West Virginia"}},
    {155, {u"WIS", u"", u"", u"WI", u"US Wisconsin"}},
    {156, {u"WY", u"", u"", u"WY", u"US Wyoming"}},
    {201, {u"ABA", u"", u"", u"AB", u"CDN Alberta"}},
    {202, {u"BC", u"", u"", u"BC", u"CDN British Columbia"}},
    {203, {u"MB", u"", u"", u"MB", u"CDN Manitoba"}},
    {204, {u"NB", u"", u"", u"NB", u"CDN New Brunswick"}},
    {205, {u"NLL", u"", u"", u"NL", u"CDN Newfoundland and Labrador"}},
    {207, {u"NS", u"", u"", u"NS", u"CDN Nova Scotia"}},
    {208, {u"ON", u"", u"", u"ON", u"CDN Ontario"}},
    {209, {u"PEI", u"", u"", u"PE", u"CDN Prince Edward Island"}},
    {210, {u"QC", u"", u"", u"QC", u"CDN Quebec"}},
    {211, {u"SKW", u"", u"", u"SK", u"CDN Saskatchewan"}},
    {212, {u"YT", u"", u"", u"YT", u"CDN Yukon Territory"}},
    {213, {u"NT", u"", u"", u"NT", u"CDN Northwest Territories"}},
    {214, {u"NU", u"", u"", u"NU", u"CDN Nunavut"}},
    {220, {u"WAG", u"GM", u"GMB", u"", u"Gambia"}},
    {221, {u"SN", u"SN", u"SEN", u"", u"Senegal"}},
    {223, {u"RMM", u"ML", u"MLI", u"", u"Mali"}},
    {224, {u"GUI", u"GN", u"GIN", u"", u"Guinea"}},
    {226, {u"BF", u"BF", u"BFA", u"", u"Burkina Faso"}},
    {227, {u"RN", u"NE", u"NER", u"", u"Niger"}},
    {228, {u"RT", u"TG", u"TGO", u"", u"Togo"}},
    {229, {u"DY", u"BJ", u"BEN", u"", u"Benin"}},
    {230, {u"MS", u"MU", u"MUS", u"", u"Mauritius"}},
    {231, {u"LB", u"LR", u"LBR", u"", u"Liberia"}},
    {232, {u"WAL", u"SL", u"SLE", u"", u"Sierra Leone"}},
    {233, {u"GH", u"GH", u"GHA", u"", u"Ghana"}},
    {234, {u"WAN", u"NG", u"NGA", u"", u"Nigeria"}},
    {235, {u"TCH", u"TD", u"TCD", u"", u"Tschad"}},
    {236, {u"RCA", u"CF", u"CAF", u"", u"Zentralafrikanische Republik"}},
    {237, {u"RFC", u"CM", u"CMR", u"", u"Kamerun"}},
    {238, {u"CV", u"CV", u"CPV", u"", u"Kap Verde"}},
    {239, {u"ST", u"ST", u"STP", u"", u"Sao Tome und Principe"}},
    {240, {u"EQG", u"GQ", u"GNQ", u"", u"Äquatorial Guinea"}},
    {241, {u"GAB", u"GA", u"GAB", u"", u"Gabun"}},
    {242, {u"CGO", u"CG", u"COG", u"", u"Kongo"}},
    {243, {u"ZRE", u"", u"", u"", u"Zaire"}},
    {244, {u"ANG", u"AO", u"AGO", u"", u"Angola"}},
    {245, {u"BI", u"GW", u"GNB", u"", u"Guinea-Bissau"}},
    {248, {u"SY", u"SC", u"SYC", u"", u"Seychellen"}},
    {249, {u"SUD", u"SD", u"SDN", u"", u"Sudan"}},
    {250, {u"RWA", u"RW", u"RWA", u"", u"Ruanda"}},
    {251, {u"ETH", u"ET", u"ETH", u"", u"Äthopien"}},
    {252, {u"SP", u"SO", u"SOM", u"", u"Somalia"}},
    {253, {u"DJ", u"DJ", u"DJI", u"", u"Dschibuti"}},
    {254, {u"EAK", u"KE", u"KEN", u"", u"Kenia"}},
    {255, {u"EAT", u"TZ", u"TZA", u"", u"Tansania"}},
    {256, {u"EAU", u"UG", u"UGA", u"", u"Uganda"}},
    {257, {u"BU", u"BI", u"BDI", u"", u"Burundi"}},
    {258, {u"MOC", u"MZ", u"MOZ", u"", u"Mozambique"}},
    {260, {u"Z", u"ZM", u"ZMB", u"", u"Sambia"}},
    {261, {u"RM", u"MG", u"MDG", u"", u"Madagaskar"}},
    {262, {u"RE", u"RE", u"REU", u"", u"Reunion"}},
    {263, {u"ZW", u"ZW", u"ZWE", u"", u"Simbabwe"}},
    {264, {u"NAM", u"NA", u"NAM", u"", u"Namibia"}},
    {265, {u"MW", u"MW", u"MWI", u"", u"Malawi"}},
    {266, {u"LS", u"LS", u"LSO", u"", u"Lesotho"}},
    {267, {u"RB", u"BW", u"BWA", u"", u"Botswana"}},
    {268, {u"SD", u"SZ", u"SWZ", u"", u"Swaziland"}},
    {269, {u"KO", u"KM", u"COM", u"", u"Komoren"}},
    {270, {u"MAY", u"YT", u"MYT", u"", u"Mayotte"}},
    {291, {u"ER", u"ER", u"ERI", u"", u"Eritrea"}},
    {297, {u"NL", u"AW", u"ABW", u"", u"Aruba"}},
    {299, {u"GD", u"GL", u"GRL", u"", u"Grönland"}},
    {300, {u"ZZA", u"", u"", u"", u"Antarktis"}},
    {301, {u"ZZB", u"", u"", u"", u"Ashmore und Cartier Inseln"}},
    {302, {u"ZZC", u"RE", u"REU", u"", u"Bassas da India"}},
    {303, {u"ZZD", u"BV", u"BVT", u"", u"Bouvet Insel"}},
    {304, {u"GB", u"IO", u"IOT", u"", u"Britisch Indien und Ozeanisches Territorium"}},
    {305, {u"VI", u"VG", u"VGB", u"", u"Britische Jungferninseln"}},
    {306, {u"AUS", u"CX", u"CXR", u"", u"Weihnachtsinseln"}},
    {307, {u"ZZE", u"PF", u"PYF", u"", u"Clipperton Insel"}},
    {308, {u"AUS", u"", u"", u"", u"Korallenseeinseln"}},
    {309, {u"CI", u"CI", u"CIV", u"", u"Elfenbeinküste"}},
    {310, {u"ZZF", u"", u"", u"", u"Disputed Territories"}},
    {311, {u"ZZG", u"RE", u"REU", u"", u"Europa Insel"}},
    {312, {u"ZZH", u"TF", u"ATF", u"", u"Französische südliche und arktische Gebiete"}},
    {313, {u"ZZI", u"", u"", u"", u"Glorios Inseln"}},
    {314, {u"IL", u"", u"", u"", u"Golan-Höhen"}},
    {315, {u"GBG", u"GB", u"GBR", u"", u"Guernsey"}},
    {316, {u"ZZJ", u"HM", u"HMD", u"", u"Heard Insel und McDonald Inseln"}},
    {317, {u"HK", u"HK", u"HKG", u"", u"Hongkong"}},
    {318, {u"USA", u"", u"", u"", u"Howland Insel"}},
    {319, {u"ZZK", u"", u"", u"", u"Irak-Saudi Arabien Neutrale Zone"}},
    {320, {u"N", u"", u"", u"", u"Jan Mayen"}},
    {321, {u"GBJ", u"GB", u"GBR", u"", u"Jersey"}},
    {322, {u"USA", u"", u"", u"", u"Johnston Atoll"}},
    {323, {u"ZZL", u"RE", u"REU", u"", u"Juan de nova Insel"}},
    {324, {u"UMI", u"", u"", u"", u"United States Minor Outlying Islands (Kingman Reef)"}},
    {325, {u"GBM", u"GB", u"GBR", u"", u"Man (Insel)"}},
    {326, {u"USA", u"", u"", u"", u"Midway Inseln"}},
    {327, {u"YU", u"", u"", u"", u"Montenegro"}},
    {327, {u"CS", u"", u"", u"", u"Montenegro"}},
    {328, {u"NZ", u"NU", u"NIU", u"", u"Niue"}},
    {329, {u"AUS", u"NF", u"NFK", u"", u"Norfolk Insel"}},
    {330, {u"USA", u"", u"", u"", u"Palmyra Atoll"}},
    {331, {u"ZZM", u"", u"", u"", u"Paracel Inseln"}},
    {332, {u"YU", u"", u"", u"", u"Serbien"}},
    {332, {u"CS", u"", u"", u"", u"Serbien"}},
    {333, {u"GB", u"GS", u"SGS", u"", u"Süd Georgien und Südliche Sandwich Inseln"}},
    {334, {u"ZZN", u"", u"", u"", u"Spratly Inseln"}},
    {335, {u"SH", u"SH", u"SHN", u"", u"St. Helena"}},
    {336, {u"N", u"SJ", u"SJM", u"", u"Svalbard (Spitzbergen)"}},
    {337, {u"NZ", u"TK", u"TKL", u"", u"Tokelau"}},
    {338, {u"ZZO", u"RE", u"REU", u"", u"Tromelin Insel"}},
    {339, {u"USA", u"", u"", u"", u"Baker Insel"}},
    {340, {u"FSM", u"FM", u"FSM", u"", u"Mikronesien"}},
    {341, {u"DVR", u"KP", u"PRK", u"", u"Nord Korea (DVR)"}},
    {342, {u"ZZP", u"", u"", u"", u"Vereinte Nationen neutrale Zone"}},
    {382, {u"MNE", u"ME", u"MNE", u"", u"Montenegro"}},
    {500, {u"FK", u"FK", u"FLK", u"", u"Falkland Inseln"}},
    {501, {u"BH", u"BZ", u"BLZ", u"", u"Belize"}},
    {502, {u"GCA", u"GT", u"GTM", u"", u"Guatemala"}},
    {503, {u"ES", u"SV", u"SLV", u"", u"El Salvador"}},
    {504, {u"HN", u"HN", u"HND", u"", u"Honduras"}},
    {505, {u"NIC", u"NI", u"NIC", u"", u"Nicaragua"}},
    {506, {u"CR", u"CR", u"CRI", u"", u"Costa Rica"}},
    {507, {u"PA", u"PA", u"PAN", u"", u"Panama"}},
    {509, {u"RH", u"HAT", u"HTI", u"", u"Haiti"}},
    {530, {u"TT", u"TT", u"TTO", u"", u"Trinidad und Tobago"}},
    {531, {u"WG", u"GD", u"GRD", u"", u"Grenada"}},
    {532, {u"BDS", u"BB", u"BRB", u"", u"Barbados"}},
    {533, {u"WV", u"VC", u"VCT", u"", u"St. Vincent und die Grendinen"}},
    {534, {u"WL", u"LC", u"LCA", u"", u"St. Lucia"}},
    {535, {u"WD", u"DM", u"DMA", u"", u"Dominica"}},
    {536, {u"DOM", u"DO", u"DOM", u"", u"Dominikanische Republik"}},
    {537, {u"KC", u"KN", u"KNA", u"", u"St. Kitts und Nevis"}},
    {538, {u"JA", u"JM", u"JAM", u"", u"Jamaika"}},
    {539, {u"MOT", u"MS", u"MSR", u"", u"Montserrat"}},
    {540, {u"AB", u"AG", u"ATG", u"", u"Antigua und Barbuda"}},
    {543, {u"ADS", u"AI", u"AIA", u"", u"Anguilla Dog Inseln und Sombrero"}},
    {544, {u"VIB", u"VG", u"VGB", u"", u"Jungferninseln (UK)"}},
    {545, {u"VIN", u"VI", u"VIR", u"", u"Jungferninseln (USA)"}},
    {546, {u"CAY", u"KY", u"CYM", u"", u"Kaimaninseln"}},
    {547, {u"TQ", u"TC", u"TCA", u"", u"Turks und Caicos Inseln"}},
    {548, {u"NAV", u"", u"", u"", u"Navassa"}},
    {550, {u"BM", u"BM", u"BMU", u"", u"Bermuda"}},
    {551, {u"PM", u"PM", u"SPM", u"", u"St. Pierre und Miquelon"}},
    {590, {u"GL", u"GP", u"GLP", u"", u"Guadeloupe"}},
    {591, {u"BOL", u"BO", u"BOL", u"", u"Bolivien"}},
    {592, {u"GUY", u"GY", u"GUY", u"", u"Guyana"}},
    {593, {u"EC", u"EC", u"ECU", u"", u"Ecuador"}},
    {594, {u"FG", u"GF", u"GUF", u"", u"Französisch Guyana"}},
    {595, {u"PY", u"PY", u"PRY", u"", u"Paraguay"}},
    {596, {u"MR", u"MQ", u"MTQ", u"", u"Martinique"}},
    {597, {u"SME", u"SR", u"SUR", u"", u"Surinam"}},
    {598, {u"ROU", u"UY", u"URY", u"", u"Uruguay"}},
    {599, {u"NA", u"AN", u"ANT", u"", u"Niederländische Antillen"}},
    {670, {u"NMI", u"MP", u"MNP", u"", u"Nördliche Marianen Inseln"}},
    {671, {u"GM", u"GU", u"GUM", u"", u"Guam"}},
    {673, {u"BRU", u"BN", u"BRN", u"", u"Brunei"}},
    {674, {u"NAU", u"NR", u"NRU", u"", u"Nauru"}},
    {675, {u"NE", u"PG", u"PNG", u"", u"Papua Neu Guinea"}},
    {676, {u"TS", u"TO", u"TON", u"", u"Tonga"}},
    {677, {u"SIS", u"SB", u"SLB", u"", u"Solomon Inseln"}},
    {678, {u"NH", u"VU", u"VUT", u"", u"Vanuatu"}},
    {679, {u"FJI", u"FJ", u"FJI", u"", u"Fidschi"}},
    {680, {u"PW", u"PW", u"PLW", u"", u"Palau"}},
    {681, {u"WF", u"WF", u"WLF", u"", u"Wallis und Futuna"}},
    {682, {u"RG", u"CK", u"COK", u"", u"Cook Inseln"}},
    {684, {u"WSA", u"AS", u"ASM", u"", u"Amerikanisch Samoa"}},
    {685, {u"WS", u"WS", u"WSM", u"", u"West Samoa"}},
    {686, {u"KR", u"KI", u"KIR", u"", u"Kiribati"}},
    {687, {u"NC", u"NC", u"NCL", u"", u"Neu Kaledonien"}},
    {688, {u"TV", u"TV", u"TUV", u"", u"Tuvalu"}},
    {689, {u"FP", u"PF", u"PYF", u"", u"Französisch Polynesien"}},
    {691, {u"CAR", u"", u"", u"", u"Karolinen Inseln"}},
    {692, {u"MIS", u"MH", u"MHL", u"", u"Marshallinseln"}},
    {696, {u"JI", u"", u"", u"", u"Jarvis Insel"}},
    {698, {u"WI", u"", u"", u"", u"Wake Insel"}},
    {701, {u"CDN", u"CA", u"CAN", u"", u"Kanada"}},
    {751, {u"PE", u"PE", u"PER", u"", u"Peru"}},
    {752, {u"MEX", u"MX", u"MEX", u"", u"Mexiko"}},
    {753, {u"C", u"CU", u"CUB", u"", u"Kuba"}},
    {754, {u"RA", u"AR", u"ARG", u"", u"Argentinien"}},
    {755, {u"BR", u"BR", u"BRA", u"", u"Brasilien"}},
    {756, {u"RCH", u"CL", u"CHL", u"", u"Chile"}},
    {757, {u"CO", u"CO", u"COL", u"", u"Kolumbien"}},
    {758, {u"YV", u"VE", u"VEN", u"", u"Venezuela"}},
    {759, {u"CYA", u"", u"", u"", u"Zypern (griechischer Teil)"}},
    {760, {u"CYB", u"", u"", u"", u"Zypern (TRNC)"}},
    {762, {u"RI", u"ID", u"IDN", u"", u"Indonesien"}},
    {763, {u"RP", u"PH", u"PHL", u"", u"Philippinen"}},
    {766, {u"THA", u"TH", u"THA", u"", u"Thailand"}},
    {773, {u"PLA", u"", u"PLA_WJ", u"", u"West-Jordan-Land"}},
    {775, {u"TMN", u"TM", u"TKM", u"", u"Turkmenistan"}},
    {776, {u"KAS", u"KZ", u"KAZ", u"", u"Kasachstan"}},
    {776, {u"KZ", u"KZ", u"KAZ", u"", u"Kasachstan"}},
    {777, {u"KS", u"KG", u"KGZ", u"", u"Kirgisistan"}},
    {778, {u"TAD", u"TJ", u"TJK", u"", u"Tadschikistan"}},
    {781, {u"J", u"JP", u"JPN", u"", u"Japan"}},
    {786, {u"VRC", u"CN", u"CHN", u"", u"China"}},
    {786, {u"CN", u"CN", u"CHN", u"", u"China"}},
    {793, {u"AFG", u"AF", u"AFG", u"", u"Afghanistan"}},
    {794, {u"CL", u"LK", u"LKA", u"", u"Sri Lanka"}},
    {795, {u"MYA", u"MM", u"MMR", u"", u"Myanmar"}},
    {798, {u"IRN", u"IR", u"IRN", u"", u"Iran"}},
    {809, {u"BS", u"BS", u"BHS", u"", u"Bahamas"}},
    {853, {u"MAC", u"MO", u"MAC", u"", u"Macao"}},
    {855, {u"K", u"KH", u"KHM", u"", u"Kambodscha"}},
    {856, {u"LAO", u"LA", u"LAO", u"", u"Laos"}},
    {880, {u"BD", u"BD", u"BGD", u"", u"Bangladesh"}},
    {886, {u"RC", u"TW", u"TWN", u"", u"Taiwan (China Rep.)"}},
    {960, {u"MDS", u"MV", u"MDV", u"", u"Malediven"}},
    {964, {u"IRQ", u"IQ", u"IRQ", u"", u"Irak"}},
    {965, {u"KWT", u"KW", u"KWT", u"", u"Kuwait"}},
    {967, {u"ADN", u"YE", u"YEM", u"", u"Jemen"}},
    {968, {u"OM", u"OM", u"OMN", u"", u"Oman"}},
    {971, {u"UAE", u"AE", u"ARE", u"", u"Vereinigte Arabische Emirate"}},
    {973, {u"BRN", u"BH", u"BHR", u"", u"Bahrain"}},
    {974, {u"Q", u"QA", u"QAT", u"", u"Katar"}},
    {975, {u"BHU", u"BT", u"BTN", u"", u"Bhutan"}},
    {976, {u"MNG", u"MN", u"MNG", u"", u"Mongolei"}},
    {976, {u"MGL", u"MN", u"MNG", u"", u"Mongolei"}},
    {977, {u"NEP", u"NP", u"NPL", u"", u"Nepal"}},
    {978, {u"OT", u"", u"", u"", u"Ost-Timor"}},
    {981, {u"CC", u"", u"", u"", u"Cocos (Keeling) Inseln"}},
    {31, {u"NL", u"NL", u"NLD", u"", u"Niederlande"}},
    {761, {u"AUS", u"AU", u"AUS", u"", u"Australien"}},
    {741, {u"WAU", u"", u"", u"WAU", u"AUS Western Australia"}},
    {742, {u"QLD", u"", u"", u"QLD", u"AUS Queensland"}},
    {743, {u"NSW", u"", u"", u"NSW", u"AUS New South Wales"}},
    {744, {u"VIC", u"", u"", u"VIC", u"AUS Victoria"}},
    {745, {u"SA", u"", u"", u"SA", u"AUS South Australia"}},
    {746, {u"TAS", u"", u"", u"TAS", u"AUS Tasmania"}},
    {747, {u"NTE", u"", u"", u"NTE", u"AUS Northern Territory"}},
    {748, {u"ACT", u"", u"", u"ACT", u"AUS Australian Capital Territory"}},
    {44, {u"GB", u"GB", u"GBR", u"", u"Großbritannien"}},
    {47, {u"N", u"NO", u"NOR", u"", u"Norwegen"}},
    {64, {u"NZ", u"NZ", u"NZL", u"", u"Neuseeland"}},
    {100, {u"USA", u"US", u"USA", u"", u"Vereinigte Staaten von Amerika"}},
    {81, {u"YU", u"YU", u"YUG", u"", u"Rest Jugoslawien"}},
    {81, {u"CS", u"CS", u"SCG", u"", u"Serbien und Montenegro"}},
    {81, {u"SCG", u"CS", u"SCG", u"", u"Serbien und Montenegro"}},
    {81, {u"SRB", u"RS", u"SRB", u"", u"Serbien"}},
    {200, {u"CDN", u"CA", u"CAN", u"", u"Kanada"}},
    {72, {u"IL", u"IL", u"ISR", u"", u"Israel"}},
    {73, {u"PLA", u"", u"PLA_GZ", u"", u"Gaza-Streifen"}},
}};

// The region rows: country, region number, region code, name, abbreviation.
constexpr std::array<RegionRow, 73> kRegionRows = {{
    {100, 1, 101, {u"Alabama", u"AL"}},
    {100, 2, 102, {u"Alaska", u"AK"}},
    {100, 4, 104, {u"Arizona", u"AZ"}},
    {100, 5, 105, {u"Arkansas", u"AR"}},
    {100, 6, 106, {u"California", u"CA"}},
    {100, 8, 108, {u"Colorado", u"CO"}},
    {100, 9, 109, {u"Connecticut", u"CT"}},
    {100, 10, 110, {u"Delaware", u"DE"}},
    {100, 11, 111, {u"District of Columbia", u"DC"}},
    {100, 12, 112, {u"Florida", u"FL"}},
    {100, 13, 113, {u"Georgia", u"GA"}},
    {100, 15, 115, {u"Hawaii", u"HI"}},
    {100, 16, 116, {u"Idaho", u"ID"}},
    {100, 17, 117, {u"Illinois", u"IL"}},
    {100, 18, 118, {u"Indiana", u"IN"}},
    {100, 19, 119, {u"Iowa", u"IA"}},
    {100, 20, 120, {u"Kansas", u"KS"}},
    {100, 21, 121, {u"Kentucky", u"KY"}},
    {100, 22, 122, {u"Louisiana", u"LA"}},
    {100, 23, 123, {u"Maine", u"ME"}},
    {100, 24, 124, {u"Maryland", u"MD"}},
    {100, 25, 125, {u"Massachusetts", u"MA"}},
    {100, 26, 126, {u"Michigan", u"MI"}},
    {100, 27, 127, {u"Minnesota", u"MN"}},
    {100, 28, 128, {u"Mississippi", u"MS"}},
    {100, 29, 129, {u"Missouri", u"MO"}},
    {100, 30, 130, {u"Montana", u"MT"}},
    {100, 31, 131, {u"Nebraska", u"NE"}},
    {100, 32, 132, {u"Nevada", u"NV"}},
    {100, 33, 133, {u"New Hampshire", u"NH"}},
    {100, 34, 134, {u"New Jersey", u"NJ"}},
    {100, 35, 135, {u"New Mexico", u"NM"}},
    {100, 36, 136, {u"New York", u"NY"}},
    {100, 37, 137, {u"North Carolina", u"NC"}},
    {100, 38, 138, {u"North Dakota", u"ND"}},
    {100, 39, 139, {u"Ohio", u"OH"}},
    {100, 40, 140, {u"Oklahoma", u"OK"}},
    {100, 41, 141, {u"Oregon", u"OR"}},
    {100, 42, 142, {u"Pennsylvania", u"PA"}},
    {100, 44, 144, {u"Rhode Island", u"RI"}},
    {100, 45, 145, {u"South Carolina", u"SC"}},
    {100, 46, 146, {u"South Dakota", u"SD"}},
    {100, 47, 147, {u"Tennessee", u"TN"}},
    {100, 48, 148, {u"Texas", u"TX"}},
    {100, 49, 149, {u"Utah", u"UT"}},
    {100, 50, 150, {u"Vermont", u"VT"}},
    {100, 51, 151, {u"Virginia", u"VA"}},
    {100, 53, 153, {u"Washington", u"WA"}},
    {100, 54, 154, {u"West Virginia", u"WV"}},
    {100, 55, 155, {u"Wisconsin", u"WI"}},
    {100, 56, 156, {u"Wyoming", u"WY"}},
    {200, 0, 701, {u"", u""}},
    {200, 1, 201, {u"Alberta", u"AB"}},
    {200, 2, 202, {u"British Columbia", u"BC"}},
    {200, 3, 203, {u"Manitoba", u"MB"}},
    {200, 4, 204, {u"New Brunswick", u"NB"}},
    {200, 5, 205, {u"Newfoundland and Labrador", u"NL"}},
    {200, 7, 207, {u"Nova Scotia", u"NS"}},
    {200, 8, 208, {u"Ontario", u"ON"}},
    {200, 9, 209, {u"Prince Edward Island", u"PE"}},
    {200, 10, 210, {u"Quebec", u"QC"}},
    {200, 11, 211, {u"Saskatchewan", u"SK"}},
    {200, 12, 212, {u"Yukon Territory", u"YT"}},
    {200, 13, 213, {u"Northwest Territories", u"NT"}},
    {200, 14, 214, {u"Nunavut", u"NU"}},
    {761, 1, 741, {u"Western Australia", u"WAU"}},
    {761, 2, 742, {u"Queensland", u"QLD"}},
    {761, 3, 743, {u"New South Wales", u"NSW"}},
    {761, 4, 744, {u"Victoria", u"VIC"}},
    {761, 5, 745, {u"South Australia", u"SA"}},
    {761, 6, 746, {u"Tasmania", u"TAS"}},
    {761, 7, 747, {u"Northern Territory", u"NTE"}},
    {761, 8, 748, {u"Australian Capital Territory", u"ACT"}},
}};

// Holds three maps over the two tables, filled once by the constructor and only read afterwards.
// They keep pointers and views into the constant rows instead of copies, which works because the
// tables have static storage; a table built at run time would have to outlive this struct.
struct CountryIndexes {
    // A number can stand in several rows, and this points to the last of them. 81 has four rows,
    // with YU, CS, SCG and SRB in the first column; the map keeps the SRB row, so CountryText
    // gives SRB for 81 in column 0.
    std::unordered_map<uint16_t, const CountryRow*> byNumber;
    // There is one map per text column because the same letters mean different things in different
    // columns: DE in column 0 is 110, Delaware, and in column 1 it is 49, Germany. Keys are
    // compared character by character, so "de" finds neither.
    std::array<std::unordered_map<std::u16string_view, uint16_t>, kCountryColumns> byText;
    // Keyed by country and region together, since region numbers start again in each country: 1 is
    // Alabama in 100, Alberta in 200 and Western Australia in 761.
    std::unordered_map<int32_t, const RegionRow*> byPair;

    // The row with the main meaning of a text has to come after the others that share it. GB
    // stands in the first column of 304 and 333 and, further down, of 44, so GB leads to 44.
    // Sorting the table by number would put 333 last and make GB mean that row. The same holds for
    // N, USA, AUS and NZ, whose main rows stand near the end of the table.
    CountryIndexes() {
        // Rows are stored in table order, so the last row with a number or a text wins.
        for (const CountryRow& row : kCountryRows) {
            // row is a reference into the table, so its address stays valid. With a loop variable
            // taken by value, the map would hold pointers to a copy that is gone after the loop.
            byNumber[row.number] = &row;
            // The texts of a row are indexed even when its number is repeated further down. EW and
            // EST therefore both lead to 11, although byNumber keeps just one row for that number.
            for (int32_t column = 0; column < kCountryColumns; ++column) {
                // Assigning through the index operator replaces an earlier entry, and the row
                // order depends on that. With emplace or insert the first row would stay, and CDN
                // would lead to 701 instead of 200.
                byText[static_cast<size_t>(column)][row.texts[static_cast<size_t>(column)]] =
                    row.number;
            }
        }
        // No two region rows share both country and region, so nothing is overwritten in this map
        // and the order of the region rows has no effect on it.
        for (const RegionRow& row : kRegionRows) {
            byPair[PairKey(row.country, row.region)] = &row;
        }
    }
    // Packs both numbers into one, with the region in the lowest eight bits and the country above
    // them: 100 and 36 give 100 * 256 + 36 = 25636. A country of 0xFFFF gives at most 16777215,
    // which fits int32_t. The constructor and RegionText must both build their keys here, or the
    // lookups would miss.
    static int32_t PairKey(int32_t country, int32_t region) noexcept {
        // The mask keeps a region from spilling into the bits of the country. It also means that
        // only regions from 0 to 255 are told apart: 292 gives the same key as 36.
        return country * 256 + (region & 0xFF);
    }
};

// Builds the maps on the first call and hands out the same object from then on. C++ runs the
// initialisation of a local static once even when several threads arrive together, and the object
// is const, so the lookups need no lock. The first call allocates memory and can throw; a noexcept
// function that used it would end the program in that case.
const CountryIndexes& Indexes() {
    static const CountryIndexes indexes;
    return indexes;
}

// Counted from 0, behind the vehicle code, alpha-2 and alpha-3. CountryText and CountryCodeOfText
// both fall back on this column, so the number has to follow any change in the order of the row
// texts.
constexpr int32_t kSubdivisionColumn = 3;

} // namespace

// The span views the constant table itself, so it stays valid for the whole run. The rows are not
// sorted by number, and a number can turn up more than once: 56 has a row with MT and one with M.
// A caller that wants one entry per number has to filter them.
std::span<const CountryRow> CountryRows() noexcept {
    return kCountryRows;
}

// The rows include one for country 200 with region 0 and code 701. It stands for no province but
// ties the second Canadian number to 200, and a caller that lists the regions of a country meets
// it too.
std::span<const RegionRow> RegionRows() noexcept {
    return kRegionRows;
}

// The number may be a country's or a region's code, because states and provinces have country rows
// of their own: in column 0, 49 gives D and 136 gives NY. An unknown number and a column outside
// the row both give an empty text, so the caller cannot tell the two apart.
std::u16string CountryText(int32_t countryNumber, int32_t column) {
    // The upper limit has to be checked before the cast to uint16_t below. The cast would turn
    // 65585 into 49, and the caller would get Germany for a number that has no row.
    if (column < 0 || column >= kCountryColumns || countryNumber < 0 || countryNumber > 0xFFFF) {
        return {};
    }
    const auto& byNumber = Indexes().byNumber;
    const auto found = byNumber.find(static_cast<uint16_t>(countryNumber));
    if (found == byNumber.end()) {
        return {};
    }
    const std::u16string text = found->second->texts[static_cast<size_t>(column)];
    // Where the wanted column is empty in this row, the subdivision text takes its place, such as
    // NY for 136. That text can be empty as well, so a known number does not guarantee a result.
    return text.empty() ? std::u16string(found->second->texts[kSubdivisionColumn]) : text;
}

// The wanted column goes before the subdivisions: CA in column 1 gives 200, Canada, although it is
// also the subdivision text of 106, California. NY is no alpha-2 code in the table, so column 1
// misses and the fallback finds 136. Since the answer can be a region's number, a caller that
// needs the country has to pass it through CountryOfCode. Capital and small letters are told
// apart.
uint16_t CountryCodeOfText(std::u16string_view text, int32_t column) {
    // 0 is the answer for a text that names nothing. The constructor indexes column texts as they
    // stand, so a row with an empty column would otherwise give its number to an empty text.
    if (text.empty()) {
        return 0;
    }
    const auto& byText = Indexes().byText;
    // A column out of range is not refused: the text is then looked up among the subdivisions
    // alone. CountryText differs here and answers such a column with an empty text.
    if (column >= 0 && column < kCountryColumns) {
        const auto& index = byText[static_cast<size_t>(column)];
        if (const auto found = index.find(text); found != index.end()) {
            return found->second;
        }
    }
    // Reached whenever the wanted column does not know the text. For column 3 it repeats the same
    // search and misses again, which leaves the result at 0.
    const auto& subdivisions = byText[kSubdivisionColumn];
    const auto found = subdivisions.find(text);
    return found == subdivisions.end() ? 0 : found->second;
}

// Looks for the region row that carries the code and gives its country: 136 leads to 100, 741 to
// 761, and 701 to 200, so both Canadian numbers end as 200. A code without a region row, such as
// 49, is taken for a country number and comes back unchanged. That goes for a number found in
// neither table too, so the answer does not prove that the country exists.
uint16_t CountryOfCode(uint16_t code) noexcept {
    // The code is compared with the rows and not computed, because it is not the sum of country
    // and region in each group: region 1 of country 761 has code 741. The scan allocates nothing,
    // unlike the first call of Indexes(), which fits a noexcept function.
    for (const RegionRow& row : kRegionRows) {
        if (row.code == code) {
            return row.country;
        }
    }
    return code;
}

// The counterpart of CountryOfCode over the same rows. ParseCountryPrefix calls both with one code
// to fill country and region, so the two must keep matching rows in the same way: 208 gives
// country 200 there and region 8 here.
uint8_t RegionOfCode(uint16_t code) noexcept {
    for (const RegionRow& row : kRegionRows) {
        if (row.code == code) {
            return row.region;
        }
    }
    // 0 stands for no region. 49 ends here because it has no region row, while 701 gets its 0 from
    // a row of its own, so the answer alone does not say whether the code was known.
    return 0;
}

// Column 0 is the name and column 1 the abbreviation, so country 200 with region 8 gives Ontario
// or ON. The country has to be the number that the region rows use. For Canada that is 200; with
// 701 no region is found, but CountryOfCode turns 701 into 200 first.
std::u16string RegionText(int32_t countryNumber, int32_t regionNumber, int32_t column) {
    // Nothing checks the column again when the text is picked below, and a negative one would
    // become a huge index through the cast to size_t.
    if (column < 0 || column >= kRegionColumns) {
        return {};
    }
    // Country numbers are 16 bits; a wider one has no row (and would overflow the pair key).
    if (countryNumber < 0 || countryNumber > 0xFFFF) {
        return {};
    }
    const auto& byPair = Indexes().byPair;
    const auto found = byPair.find(CountryIndexes::PairKey(countryNumber, regionNumber));
    // A pair without a row gives an empty text. Region numbers have gaps, such as 3 in country 100
    // or 6 in country 200, so a caller that counts through them must expect empty answers in
    // between.
    return found == byPair.end()
               ? std::u16string()
               : std::u16string(found->second->texts[static_cast<size_t>(column)]);
}

// Searches the rows of one country and, unlike CountryCodeOfText, ignores case, so "ny" and "NY"
// both give 36 for country 100. The same text can be known in one country and not in another: SA
// in column 1 gives 5 for 761 and 0 for 100. ParseRegionPrefix relies on this when it tries
// several countries in turn.
uint8_t RegionNumberOfText(std::u16string_view text, int32_t countryNumber,
                           int32_t column) noexcept {
    if (column < 0 || column >= kRegionColumns) {
        return 0;
    }
    for (const RegionRow& row : kRegionRows) {
        // The country is compared first, which spares the text comparison for rows of other
        // countries. The comparison uses the full width of countryNumber, so 65636 does not pass
        // for 100 and no range check like the one in CountryText is needed.
        if (row.country == countryNumber &&
            platform::base::EqualsNoCase(row.texts[static_cast<size_t>(column)], text)) {
            return row.region;
        }
    }
    // ParseRegionPrefix takes 0 as not found and goes on to its next country. A region that should
    // be found by its text therefore needs a number other than 0 in its row.
    return 0;
}

} // namespace geoquery
