/*
 * Turns the numeric result codes of the address search into message texts and, inside the index
 * searches, into exceptions. One constant table pairs the codes with their texts; the table
 * accessor exposes it whole and the text lookup scans it, so both draw on the same rows. The
 * throwing helper never consults the table: the exception carries the bare number, and a catcher
 * that wants a message passes Code() to the lookup. Nothing here is modified at run time, so the
 * functions may be called in any order.
 */
#include "kernel/locating/index/LocatingError.h"

#include <algorithm>

namespace {

// Kept outside the table, so that a caller listing the table meets only real codes and never this
// fallback.
constexpr const char* kNoDescription = "No error description available";

// The lookup takes the first row that matches, so a second row with the same code would never be
// found. It doesn't depend on the order of the rows, but the header promises descending codes to
// those who walk the table. The locerr constants repeat these numbers by hand and nothing ties the
// two together at compile time: a new constant without a row here gets the fallback text.
constexpr LocatingErrorEntry kErrorTexts[] = {
    {0, "No error"},
    {-4000, "Unspecified error"},
    {-4001, "Another DataAccessManager already has been set."},
    {-4010, "The handle is invalid"},
    {-4011, "Too many instances of the Locating Engine already have been created"},
    {-4012, "The database does not exist"},
    {-4013, "The database could not be opened."},
    {-4014, "The database handle is invalid."},
    {-4015, "The maximum number of databases has been reached."},
    {-4016, "The specified parameter set is invalid"},
    {-4017, "The specified parameter is read-only"},
    {-4018, "The specified parameter is invalid"},
    {-4019, "An error occurred while reading or parsing the profile"},
    {-4020, "No database has been set"},
    {-4021, "The specified address input mode is not supported"},
    {-4022, "The passed AddressField is not valid"},
    {-4100, "General error"},
    {-4101, "An exception was thrown"},
    {-4110, "Function not implemented"},
    {-4111, "Feature not supported"},
    {-4112, "Something has not been initialized"},
    {-4150, "The set time limit for a search has been exceeded. The result list is incomplete"},
    {-4200, "Error accessing a file"},
    {-4201, "The seek operation failed."},
    {-4202, "The write operation failed."},
    {-4203, "The open operation failed."},
    {-4204, "The read operation failed."},
    {-4205, "The file's record size does not match the structure's size."},
    {-4206, "The file's sizes do not match."},
    {-4207, "The file's header size does not match."},
    {-4208, "The file's header extension size does not match."},
    {-4209, "The file has a wrong identifier."},
    {-4210, "The write operation failed due to read-only protection."},
    {-4211, "Bad block size."},
    {-4212, "Bad block order."},
    {-4213, "Bad buffer index - either too small or too high."},
    {-4214, "The file does not exist."},
    {-4215, "The file is not open."},
    {-4216, "The header is empty."},
    {-4217, "The header extension is empty."},
    {-4218, "The create operation failed."},
    {-4219, "Incompatible (i.e. older or newer) file format."},
    {-4300, "Error accessing GeoAccess"},
    {-4400, "Unspecified error in GeocoderDb occured"},
    {-4401, "End of Records - It was tried to access a record after the last one."},
    {-4402, "DataLevel index was not initialized"},
    {-4403, "Connector was not initialized"},
    {-4500, "Unspecified error while locating"},
    {-4501, "PrioQueue contains no further tasks"},
    {-4502, "The task type is invalid or not allowed in this context"},
    {-4503, "The specified compare method is not allowed in this context"},
    {-4504, "The set penalty caused this task to be ignored"},
    {-4600, "No SearchResultList is attached to the ResultList"},
    {-4601, "The length of the ResultList has been exceeded"},
    {-4602, "The index for the result entry is invalid"},
    {-4603, "The ResultList is empty"},
    {-4699, "Removing Result"},
    {-4700, "The entry is already stored in the dictionary"},
    {-4781, "Error using the Pherex phonetic preprocessor"},
    {-4800, "The specified language is not available"},
    {-4900, "The input street doesn't contain a housenumber"},
    {-4901, "The house number could not be interpolated"},
    {-4950, "No File open"},
    {-4951, "Filetype not supported"},
    {-4952, "Filename-Extension does not match with format"},
    {-4953, "Format does not support current Version"},
    {-4954, "Invalid source"},
    {-4955, "Need Buffer"},
    {-4956, "File does not exist"},
    {-4957, "Could not read file"},
    {-4958, "Could not write file"},
    {-4959, "Could not parse Xml-file"},
    {-4960, "Key not present"},
    {-4961, "Key already assigned"},
    {-4980, "AddressQuery contains invalid RequestAddressParameter"},
    {-4981, "AddressQuery contains invalid RequestSettingsParameter"},
    {-4982, "AddressQuery contains invalid RequestAddress- and RequestSettings-Parameters"},
    {-4983, "Invalid Path of Profile.xml"},
    {-4990, "Error getting/setting Value from/in kxGeocoder"},
    {-4991, "Could not get ParamList from kxGeocoder"},
    {-4992, "Could not get Value from kxGeocoder"},
    {-4993, "Could not set Value in kxGeocoder"},
};

} // namespace

// The span takes its length from the array, so a new row needs no count changed. It views static
// storage and stays valid for the life of the program.
std::span<const LocatingErrorEntry> LocatingErrorTable() noexcept {
    return kErrorTexts;
}

// Compares row by row from the front: -4150 stops at the time limit text, while -4002, which falls
// in the gap between -4001 and -4010, runs to the end.
AnsiString LocatingErrorText(int32_t code) {
    // The table is constant data, so there is nothing to build on first use and no thread can
    // see it half-made; each call hands out its own copy.
    const auto* found =
        std::find_if(std::begin(kErrorTexts), std::end(kErrorTexts),
                     [code](const LocatingErrorEntry& e) { return e.code == code; });
    // The end test must come before the dereference, since an unmatched code leaves the pointer
    // one past the last row.
    return AnsiString(found != std::end(kErrorTexts) ? found->text : kNoDescription);
}

namespace kx {

// Returns a literal, so it allocates nothing and the pointer outlives the exception object.
const char* ErrorCodeException::what() const noexcept {
    return "Zundra error";
}

} // namespace kx

// The warnings count as failures here: -4150 throws just as -4401 does, so a caller that wants to
// keep a partial result has to sort those codes out before calling.
void kx::ThrowIfError(int32_t code) {
    if (code != 0) {
        throw kx::ErrorCodeException(code);
    }
}
