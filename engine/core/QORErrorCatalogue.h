/*
 * Maps numeric error codes to message formats at compile time. The QORErrorTexts constants are
 * TQORErrorFormat wrappers around string literals, and each kQORErrorCatalogue entry pairs a code
 * with either one of those constants' text or a literal of its own. Every text is a string_view
 * over characters with static storage, so the whole catalogue is built at compile time and no
 * raise site has to copy a message. A text's directives fix how many arguments a raise site must
 * pass, in which order and of which kinds; a wrong count or order yields a wrong message.
 */
#pragma once
// Every message the engine raises, each written once: the table gives the text of each code
// that has one text of its own, and QORErrorTexts names the texts that several codes share or
// that a raise site pairs with a code chosen at run time. A raise site names a code of the table
// (EQORException(20166, pageNo, count), checked against the table when the site is compiled), or
// a code and a named text (EQORException(code, QORErrorTexts::kTableIsLocked)).
#include <string_view>

// A message format with printf-like directives (see QORFormat).
struct TQORErrorFormat {
    // The view covers a string literal, so its characters live for the whole run and outlive any
    // exception built from them; size() counts the characters without the literal's terminating
    // null. Wrapping the view in a struct gives the named texts a type of their own, apart from
    // the plain string_view the catalogue stores.
    std::string_view text;
};

namespace QORErrorTexts {
// Being an inline constexpr variable, this constant and each one below is a single object shared
// by every file that includes the header. No catalogue entry uses this text, so a raise site
// supplies its code; it takes the found token, then the line and column.
inline constexpr TQORErrorFormat kAddDropOrModifyKeywordExpected{"ADD, DROP or MODIFY keyword expected, but '%s' found at line %d, column %d"};
// One %s, the field reference as written, and no position. No catalogue entry uses it.
inline constexpr TQORErrorFormat kAmbiguousFieldReferenceToS{"Ambiguous field reference to '%s'"};
inline constexpr TQORErrorFormat kArgumentExpectedForFunctionSAt{"Argument expected for function '%s' at line %d, column %d"};
// No directive, so the raise site passes no argument; codes 30119, 30145 and 30146 use it.
inline constexpr TQORErrorFormat kBlankSqlCommand{"Blank SQL command"};
// The field number (%d) comes before the field name (%s), the reverse of the name-first texts. No
// catalogue entry uses it.
inline constexpr TQORErrorFormat kBlobFieldAlreadyOpenedFieldnoD{"BLOB field already opened. FieldNo = %d, FieldName = %s"};
// Found token, line, column; codes 30066, 30069 and 30070 share it.
inline constexpr TQORErrorFormat kBooleanExpressionExpectedButSFound{"Boolean expression expected, but '%s' found at line %d, column %d"};
// Source type first, target type second: ('BLOB', 'DATE') reads "Cannot cast from 'BLOB' to
// 'DATE'". Codes 30051 and 30052.
inline constexpr TQORErrorFormat kCannotCastFromSToS{"Cannot cast from '%s' to '%s'"};
// StartPageNo is its only directive; codes 20157 and 30383 share it.
inline constexpr TQORErrorFormat kCannotCreateInternalFileFileAlready{"Cannot create Internal file. File already exists. StartPageNo=%d"};
// No directive; codes 30283 and 30284.
inline constexpr TQORErrorFormat kCannotDetermineExpressionType{"Cannot determine expression type"};
// One %s, the field name; codes 20043, 20047, 20049 and 20050.
inline constexpr TQORErrorFormat kCannotFindIndexFieldS{"Cannot find index field '%s'"};
// The %s names the operation; codes 20156 and 30389. Code 30376 in the catalogue carries its own
// text, which says "a closed file" instead of "closed internal file".
inline constexpr TQORErrorFormat kCannotPerformThisOperationSOn{"Cannot perform this operation (%s) on closed internal file"};
// The operation's name goes inside the quotes; seven codes share it: 20175, 20177 and 20179
// through 20183.
inline constexpr TQORErrorFormat kCannotPerformSOperationOn{"Cannot perform '%s' operation on a database in transaction"};
// No directive; codes 20162 and 20291.
inline constexpr TQORErrorFormat kCannotReadBlobFieldValue{"Cannot read BLOB field value"};
// Seven directives in this order: file name, position, count, file position, file size, error
// code, then the error message as a string. No catalogue entry uses it; kCannotWriteToFile has the
// same layout, so one argument list fills either.
inline constexpr TQORErrorFormat kCannotReadFromFile{"Cannot Read from file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, ErrorCode:%d. ErrorMessage: %s"};
// No directive and no catalogue entry; the catalogue's 10090 is a separate read-failure text that
// adds a ReadSize number.
inline constexpr TQORErrorFormat kCannotReadFromStream{"Cannot read from stream"};
// Four %d: position, stream size, block size, bytes read. The write text two lines below keeps the
// same order, so a raise site can fill both from the same values.
inline constexpr TQORErrorFormat kCannotReadFromStreamPositionD{"Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d"};
// The field being renamed first, the clashing existing name second: ('A', 'B') reads "Cannot
// rename field 'A'. Field 'B' already exists". Codes 30344 and 30346.
inline constexpr TQORErrorFormat kCannotRenameFieldSFieldS{"Cannot rename field '%s'. Field '%s' already exists"};
// No directive; codes 20075 and 20113.
inline constexpr TQORErrorFormat kCannotSetRecnoGreaterThanRecordcount{"Cannot set RecNo greater than RecordCount"};
// Three %d: the position asked for first, then the current position and the size. No catalogue
// entry uses it.
inline constexpr TQORErrorFormat kCannotSetStreamPositionToD{"Cannot set stream position to %d. Position = %d, Size = %d"};
// No directive and no catalogue entry.
inline constexpr TQORErrorFormat kCannotUnlockSessionsFile{"Cannot unlock sessions file"};
// No directive; codes 20204, 20226 and 20227.
inline constexpr TQORErrorFormat kCannotUnlockTable{"Cannot unlock table"};
// Same seven arguments, in the same order, as kCannotReadFromFile; no catalogue entry uses it.
inline constexpr TQORErrorFormat kCannotWriteToFile{"Cannot Write to file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, ErrorCode:%d. ErrorMessage: %s"};
// No directive; code 10116 is the only catalogue entry that uses it.
inline constexpr TQORErrorFormat kCannotWriteToReadOnlyStream{"Cannot write to read only stream"};
// Code 10092 uses it; its four %d follow the read text's order, the last being the bytes written.
inline constexpr TQORErrorFormat kCannotWriteToStreamPositionD{"Cannot write to stream. Position = %d, Stream size = %d, Block size = %d, Bytes Write = %d"};
// The quoted ')' and ',' are literal characters; the only arguments are the found token, line and
// column. No catalogue entry uses it.
inline constexpr TQORErrorFormat kCloseOrCommaSymbolExpected{"')' or ',' symbol expected, but '%s' found at line %d, column %d"};
// Found token, line, column; codes 30096 and 30109.
inline constexpr TQORErrorFormat kConstDateformatStringExpectedButS{"Const DateFormat string expected, but '%s' found at line %d, column %d"};
// Constraint name, then field name; codes 30026 and 30330. The catalogue's 30029 and 30030 add a
// third %s for the bound.
inline constexpr TQORErrorFormat kConstraintSViolatedValueInField{"Constraint '%s' violated. Value in field '%s' cannot be null"};
// No directive and no catalogue entry; the catalogue's 20210 is a separate text about the
// database's tables.
inline constexpr TQORErrorFormat kDatabaseIsLocked{"Database is locked"};
// No directive; four codes share it: 10032, 10069, 10106 and 10107.
inline constexpr TQORErrorFormat kDatasetIsInReadOnlyMode{"Dataset is in read only mode"};
// No directive; codes 10029 and 10068.
inline constexpr TQORErrorFormat kDatasetIsNotOpened{"Dataset is not opened"};
// No directive; codes 10007 and 10111. The catalogue's 10030 keeps a wording of its own with the
// two modes named the other way round.
inline constexpr TQORErrorFormat kDatasetNotInEditOrInsertMode{"Dataset not in edit or insert mode"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kDecimalConstantExpectedButS{"Decimal constant expected, but '%s' found at line %d, column %d"};
// The single quotes around the phrase are literal text; codes 30471 and 30477, each with found
// token, line and column.
inline constexpr TQORErrorFormat kElseResultExpressionForCaseFunction{"'Else Result Expression' for CASE function expected, but '%s' found at line %d, column %d"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kEndOfSqlCommandExpectedButS{"End of SQL command expected, but '%s' found at line %d, column %d"};
// No directive; codes 10025, 10131, 10132 and 20128 share it.
inline constexpr TQORErrorFormat kErrorCreatingTableNoFieldsWere{"Error creating table - no fields were specified"};
// No directive, and the closing period is part of the text; codes 10459, 10460 and 30399.
inline constexpr TQORErrorFormat kErrorDatabaseFileIsNotOpened{"Error - database file is not opened."};
// One %s, the file name; codes 10461 and 10462.
inline constexpr TQORErrorFormat kErrorDatabaseFileSIsIn{"Error - database file %s is in use."};
// The first list's length, then the second's: (2, 3) reads "Error - different lists length. L1 =
// 2, L2 = 3". Codes 10276 through 10279, 10321 and 10338.
inline constexpr TQORErrorFormat kErrorDifferentListsLengthLD{"Error - different lists length. L1 = %d, L2 = %d"};
// The offset first, then the page size; no catalogue entry uses it.
inline constexpr TQORErrorFormat kErrorInvalidPageOffsetDPage{"Error - invalid page offset = %d, page size = %d"};
// Parameter name, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kErrorParsingParameterS{"Error parsing parameter '%s' at line %d, column %d"};
// No directive; codes 10019 and 10127.
inline constexpr TQORErrorFormat kErrorRetreivingRecord{"Error retreiving record"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kExpressionExpectedButSFound{"Expression expected, but '%s' found at line %d, column %d"};
// The '#' is literal and %d is the field number: 4 reads "Field #4 not found". Codes 30031, 30032,
// 30402 and 30403.
inline constexpr TQORErrorFormat kFieldDNotFound{"Field #%d not found"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kFieldListExpectedButSFound{"Field list expected, but '%s' found at line %d, column %d"};
// The three dots after %s are literal and always print after whatever string is passed; then line
// and column. No catalogue entry uses it.
inline constexpr TQORErrorFormat kFieldNameExpectedButExpressionS{"Field name expected, but expression '%s...' found at line %d, column %d"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kFieldNameExpectedButSFound{"Field name expected, but '%s' found at line %d, column %d"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kFieldPseudonymExpectedButSFound{"Field pseudonym expected, but '%s' found at line %d, column %d"};
// Eight catalogue codes share it: 30027, 30115, 30197, 30259, 30337, 30343, 30345 and 30349.
// kFieldDNotFound is the counterpart that takes a field number instead of a name.
inline constexpr TQORErrorFormat kFieldSNotFound{"Field '%s' not found"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kFieldTypeExpectedButSFound{"Field type expected, but '%s' found at line %d, column %d"};
// No directive; codes 20099 and 20100.
inline constexpr TQORErrorFormat kIndexErrorInvalidPageNumber{"Index error: invalid page number"};
// No directive; codes 20101, 20102 and 20103.
inline constexpr TQORErrorFormat kIndexErrorInvalidPosition{"Index error: invalid position"};
// No directive; codes 20025 and 20112.
inline constexpr TQORErrorFormat kIndexErrorPageIsEmpty{"Index error: page is empty"};
// The quoted INDEX is literal text; found token, line, column. No catalogue entry uses it.
inline constexpr TQORErrorFormat kIndexKeywordExpectedButSFound{"'INDEX' keyword expected, but '%s' found at line %d, column %d"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kIndexNameExpectedButSFound{"index name expected, but '%s' found at line %d, column %d"};
// No catalogue entry uses it; the catalogue's 20018 and 10325 are separate texts about a missing
// index.
inline constexpr TQORErrorFormat kIndexSNotFound{"Index '%s' not found"};
// Found token, line, column; code 30467 is its only catalogue entry.
inline constexpr TQORErrorFormat kInputExpressionForCaseFunctionExpected{"Input expression for CASE function expected, but '%s' found at line %d, column %d"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kIntegerExpectedButSFound{"Integer expected, but '%s' found at line %d, column %d"};
// One %d, the size; no catalogue entry uses it.
inline constexpr TQORErrorFormat kInvalidBlobSizeD{"Invalid BLOB size = %d"};
// The field number first, then the field count: (7, 5) reads "Invalid field number - FieldNo = 7,
// FieldCount = 5". Codes 10000, 10004, 10110, 10501 and 10502.
inline constexpr TQORErrorFormat kInvalidFieldNumberFieldnoDFieldcount{"Invalid field number - FieldNo = %d, FieldCount = %d"};
// No directive; codes 20057 and 20255.
inline constexpr TQORErrorFormat kInvalidIndexForSearch{"Invalid index for search"};
// No directive; codes 20051, 20052 and 20354. The catalogue's 20353 has its own wording with a
// level count.
inline constexpr TQORErrorFormat kInvalidIndexKeyPath{"Invalid index key path"};
// The length (%d) comes before the name (%s); no catalogue entry uses it.
inline constexpr TQORErrorFormat kInvalidNameLengthDForS{"Invalid name length %d for '%s'"};
// No directive; codes 20064, 20111 and 20123. The catalogue's 10471 is a separate text that prints
// the page number.
inline constexpr TQORErrorFormat kInvalidPageNumber{"Invalid page number"};
// No directive; code 30482 is its only catalogue entry.
inline constexpr TQORErrorFormat kInvalidPointer{"Invalid pointer"};
// One %d, the size; codes 10011 and 10124.
inline constexpr TQORErrorFormat kInvalidRecordSizeD{"Invalid record size = %d"};
inline constexpr TQORErrorFormat kMissingSymbolAtLineDColumn{"Missing symbol ')' at line %d, column %d"};
// The name first, then the byte limit; no catalogue entry uses it.
inline constexpr TQORErrorFormat kNameSIsLongerThanD{"Name '%s' is longer than %d bytes"};
// No directive; shared by many catalogue codes in the 10000s, 20000s and 30000s, among them the
// unbroken run 10280 through 10300.
inline constexpr TQORErrorFormat kNilPointerOccured{"Nil pointer occured"};
// No directive; codes 20034 and 30142.
inline constexpr TQORErrorFormat kNoSqlStatementAvailable{"No SQL statement available"};
// No directive; codes 30035 through 30040 all use it.
inline constexpr TQORErrorFormat kNotImplementedYet{"Not implemented yet"};
// The same condition naming what is missing, for code chosen at run time.
inline constexpr TQORErrorFormat kNotImplementedYetS{"Not implemented yet: %s"};
// One %s, the operator; codes 30132 and 30133. The catalogue's 30125 has its own text with the
// same single argument.
inline constexpr TQORErrorFormat kNotNumericArgumentInNumericOperator{"Not numeric argument in numeric operator '%s'"};
// No directive; codes 10392, 10393, 10396, 10397 and 20037.
inline constexpr TQORErrorFormat kNotReleasedPageIsAllocated{"Not released page is allocated"};
// The quoted NULL is literal text; found token, line, column. No catalogue entry uses it.
inline constexpr TQORErrorFormat kNullExpectedForNotNull{"'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kObjectTypeKeywordExpectedButS{"Object type keyword expected, but '%s' found at line %d, column %d"};
// The quoted ON is literal text; found token, line, column. No catalogue entry uses it.
inline constexpr TQORErrorFormat kOnKeywordExpectedButSFound{"'ON' keyword expected, but '%s' found at line %d, column %d"};
// The quoted '(' is literal; found token, line, column. No catalogue entry uses it.
inline constexpr TQORErrorFormat kOpenSymbolExpectedButSFound{"'(' symbol expected, but '%s' found at line %d, column %d"};
// The page number first, then the total page count: (120, 100) reads "Page: 120 cannot be
// addressed. TotalPageCount=100". Codes 30430 and 30431.
inline constexpr TQORErrorFormat kPageDCannotBeAddressedTotalpagecount{"Page: %d cannot be addressed. TotalPageCount=%d"};
// No directive; eleven codes share it, all in the 20000s, from 20044 to 20254. It is a different
// text from kNilPointerOccured.
inline constexpr TQORErrorFormat kPointerIsNil{"Pointer is nil"};
// The escaped double quotes are literal characters; found token, line, column. No catalogue entry
// uses it.
inline constexpr TQORErrorFormat kQuotedPasswordExpectedButS{"Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d"};
// No directive; codes 20144 and 20146. The catalogue's 20143 adds a page number and a record
// count.
inline constexpr TQORErrorFormat kRecordNotFound{"Record not found"};
// Found token, line, column; code 30474 is its only catalogue entry.
inline constexpr TQORErrorFormat kSearchConditionForCaseFunctionExpected{"Search Condition for CASE function expected, but '%s' found at line %d, column %d"};
// No directive; codes 20201 and 20234.
inline constexpr TQORErrorFormat kSomeTableLocksStillExist{"Some table locks still exist"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kSortKeyExpectedButS{"Sort key expected, but '%s' found at line %d, column %d"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kSqlTokenExpectedButSFound{"SQL token expected, but '%s' found at line %d, column %d"};
// The "= 0" is fixed text, not a directive, so no argument is passed; codes 10419, 10420 and
// 20149.
inline constexpr TQORErrorFormat kStreamBlockSizeIsNotAllowed{"Stream block size = 0 is not allowed"};
// The actual size first, then the required minimum; no catalogue entry uses it.
inline constexpr TQORErrorFormat kStreamSizeTooSmall{"Stream size = %d too small. Should be at least = %d"};
// Four directives: function name, found token, line, column. Codes 30092 and 30480.
inline constexpr TQORErrorFormat kStringArgumentExpectedForFunctionS{"String argument expected for function '%s', but '%s' found at line %d, column %d"};
// No directive; code 20189 is its only catalogue entry.
inline constexpr TQORErrorFormat kTableFileDecompressionErrorProbablyTable{"Table file decompression error. Probably table is corrupted"};
// No directive; codes 20223, 20224 and 20225, and it is also the text the header's example pairs
// with a code chosen at run time.
inline constexpr TQORErrorFormat kTableIsLocked{"Table is locked"};
// Found token, line, column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kTableNameExpectedButSFound{"Table name expected, but '%s' found at line %d, column %d"};
// One %s, with the closing period part of the text; codes 30396, 30397 and 30405.
inline constexpr TQORErrorFormat kTableSNotExists{"Table '%s' not exists."};
// No catalogue entry uses it; the catalogue's 10028 is a separate text with its own wording.
inline constexpr TQORErrorFormat kTableSNotFound{"Table '%s' not found"};
// The escaped quotes are literal; the found string, then line and column. Codes 20285 and 20287;
// the catalogue's 20283 is the matching date text.
inline constexpr TQORErrorFormat kTimeStringExpectedHhMmSsBut{"Time string expected \"HH:MM:SS\", but found \"%s\" at line %d, column %d"};
inline constexpr TQORErrorFormat kTokenSExpectedButSFound{"Token '%s' expected, but '%s' found at line %d, column %d"};
// No %s, only line and column; codes 30063, 30118, 30136 and 30497.
inline constexpr TQORErrorFormat kUnexpectedEndOfSqlCommandFound{"Unexpected end of SQL command found at line %d, column %d"};
// Found token, line, column; code 30064 is its only catalogue entry.
inline constexpr TQORErrorFormat kUnexpectedTokenSFound{"Unexpected token '%s' found at line %d, column %d"};
// One %s; codes 30047, 30050 and 30289. The catalogue's 10183 has the same words but takes a
// number (%d) instead.
inline constexpr TQORErrorFormat kUnknownDatatypeS{"Unknown DataType: '%s'"};
// The type name, then line and column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kUnknownFieldTypeS{"Unknown field type '%s' at line %d, column %d"};
// One %s; six codes share it: 30116, 30117, 30121, 30130, 30134 and 30338.
inline constexpr TQORErrorFormat kUnknownOperatorS{"Unknown operator: '%s'"};
// The type name sits in literal parentheses, then line and column; no catalogue entry uses it.
inline constexpr TQORErrorFormat kUnsupportedAutoincDatatypeS{"Unsupported Autoinc DataType (%s) found at line %d, column %d"};
// One %s; codes 30007 and 30466.
inline constexpr TQORErrorFormat kUnsupportedDataTypeS{"Unsupported data type '%s'"};
// One %s, printed without quotes; codes 30113 and 30114.
inline constexpr TQORErrorFormat kUnsupportedVariantTypeS{"Unsupported Variant Type %s"};
// No directive; codes 30016, 30110, 30140 and 30359.
inline constexpr TQORErrorFormat kValueIsNull{"Value is Null"};
// Found token, line, column; codes 30469 and 30476.
inline constexpr TQORErrorFormat kWhenExpressionForCaseFunctionExpected{"When Expression for CASE function expected, but '%s' found at line %d, column %d"};
// Two %s: the type found, then the type wanted. No catalogue entry uses it; the catalogue's 20153
// and 20155 take the same pair as numbers, in the same order.
inline constexpr TQORErrorFormat kWrongPageTypeFoundSBut{"Wrong page type. Found '%s', but wanted: '%s'"};
} // namespace QORErrorTexts

// One entry of kQORErrorCatalogue. Being an aggregate of a number and a view makes it a literal
// type, so the constexpr array can be written as braced pairs.
struct TQORErrorText {
    // The number a raise site names. In the array the codes rise strictly from 10000 to 30509, so
    // each code has a single entry.
    int code;
    // Either copied from a named text's .text or written as a literal in place. Copies of one
    // named text view the same characters: 10001 and 10003, for instance, both point at
    // kNilPointerOccured's text.
    std::string_view format;
};

// Sorted by code; a code with several texts is not listed (its raise sites name their text).
inline constexpr TQORErrorText kQORErrorCatalogue[] = {
    {10000, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount.text},
    {10001, QORErrorTexts::kNilPointerOccured.text},
    {10003, QORErrorTexts::kNilPointerOccured.text},
    {10004, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount.text},
    {10007, QORErrorTexts::kDatasetNotInEditOrInsertMode.text},
    {10010, QORErrorTexts::kNilPointerOccured.text},
    {10011, QORErrorTexts::kInvalidRecordSizeD.text},
    {10013, QORErrorTexts::kNilPointerOccured.text},
    {10014, QORErrorTexts::kNilPointerOccured.text},
    {10015, QORErrorTexts::kNilPointerOccured.text},
    {10016, QORErrorTexts::kNilPointerOccured.text},
    {10017, QORErrorTexts::kNilPointerOccured.text},
    {10018, QORErrorTexts::kNilPointerOccured.text},
    {10019, QORErrorTexts::kErrorRetreivingRecord.text},
    {10025, QORErrorTexts::kErrorCreatingTableNoFieldsWere.text},
    {10026, "Cannot retreive record"},
    {10028, "Table not found, table name = %s"},
    {10029, QORErrorTexts::kDatasetIsNotOpened.text},
    {10030, "Dataset is not in insert or edit mode"},
    {10032, QORErrorTexts::kDatasetIsInReadOnlyMode.text},
    {10068, QORErrorTexts::kDatasetIsNotOpened.text},
    {10069, QORErrorTexts::kDatasetIsInReadOnlyMode.text},
    {10080, "Invalid stream block size = %d"},
    {10084, "Invalid block header. Block = %d, Position = %d, CompSize = %d, UncompSize = %d, Length = %d"},
    {10085, "Compress buffer failed. CompAlg = %d, CompMode = %d, InSize = %d, OutSize = %d"},
    {10087, "Decompress buffer failed. CompAlg = %d, InSize = %d, OutSize = %d"},
    {10088, "Decompress buffer failed. UncompSize = %d, Header.UncompSize = %d"},
    {10089, "Decompress buffer failed. CheckSum = %d, Header.Crc32 = %d"},
    {10090, "Cannot read from stream. ReadSize = %d"},
    {10091, "Invalid number of blocks = %d"},
    {10092, QORErrorTexts::kCannotWriteToStreamPositionD.text},
    {10093, "Invalid stream size = %d. Should be = %d"},
    {10098, "Invalid extension size. NewSize = %d, UncompressedSize = %d, ExtensionSize = %d"},
    {10104, "Cannot create file. FileName = %s"},
    {10105, "Cannot open file. FileName = %s, Mode = %d"},
    {10106, QORErrorTexts::kDatasetIsInReadOnlyMode.text},
    {10107, QORErrorTexts::kDatasetIsInReadOnlyMode.text},
    {10110, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount.text},
    {10111, QORErrorTexts::kDatasetNotInEditOrInsertMode.text},
    {10112, QORErrorTexts::kNilPointerOccured.text},
    {10116, QORErrorTexts::kCannotWriteToReadOnlyStream.text},
    {10122, QORErrorTexts::kNilPointerOccured.text},
    {10123, QORErrorTexts::kNilPointerOccured.text},
    {10124, QORErrorTexts::kInvalidRecordSizeD.text},
    {10125, "Error writing to stream"},
    {10126, "Invalid record count = %d. Limit is %d"},
    {10127, QORErrorTexts::kErrorRetreivingRecord.text},
    {10131, QORErrorTexts::kErrorCreatingTableNoFieldsWere.text},
    {10132, QORErrorTexts::kErrorCreatingTableNoFieldsWere.text},
    {10134, QORErrorTexts::kNilPointerOccured.text},
    {10135, QORErrorTexts::kNilPointerOccured.text},
    {10150, "Cannot rename table '%s'. Table is open by another dataset"},
    {10159, "Invalid definition count %d"},
    {10183, "Unknown DataType: '%d'"},
    {10185, "Invalid data size %d for data type '%s'"},
    {10189, "Invalid field size %d"},
    {10260, QORErrorTexts::kNilPointerOccured.text},
    {10261, QORErrorTexts::kNilPointerOccured.text},
    {10271, "Cannot perform LOCATE on a closed dataset"},
    {10272, QORErrorTexts::kNilPointerOccured.text},
    {10276, QORErrorTexts::kErrorDifferentListsLengthLD.text},
    {10277, QORErrorTexts::kErrorDifferentListsLengthLD.text},
    {10278, QORErrorTexts::kErrorDifferentListsLengthLD.text},
    {10279, QORErrorTexts::kErrorDifferentListsLengthLD.text},
    {10280, QORErrorTexts::kNilPointerOccured.text},
    {10281, QORErrorTexts::kNilPointerOccured.text},
    {10282, QORErrorTexts::kNilPointerOccured.text},
    {10283, QORErrorTexts::kNilPointerOccured.text},
    {10284, QORErrorTexts::kNilPointerOccured.text},
    {10285, QORErrorTexts::kNilPointerOccured.text},
    {10286, QORErrorTexts::kNilPointerOccured.text},
    {10287, QORErrorTexts::kNilPointerOccured.text},
    {10288, QORErrorTexts::kNilPointerOccured.text},
    {10289, QORErrorTexts::kNilPointerOccured.text},
    {10290, QORErrorTexts::kNilPointerOccured.text},
    {10291, QORErrorTexts::kNilPointerOccured.text},
    {10292, QORErrorTexts::kNilPointerOccured.text},
    {10293, QORErrorTexts::kNilPointerOccured.text},
    {10294, QORErrorTexts::kNilPointerOccured.text},
    {10295, QORErrorTexts::kNilPointerOccured.text},
    {10296, QORErrorTexts::kNilPointerOccured.text},
    {10297, QORErrorTexts::kNilPointerOccured.text},
    {10298, QORErrorTexts::kNilPointerOccured.text},
    {10299, QORErrorTexts::kNilPointerOccured.text},
    {10300, QORErrorTexts::kNilPointerOccured.text},
    {10303, "Error on opening table \"%s\" (InMemory = %d) in SQL query: %s"},
    {10305, "Cannot find field %s"},
    {10321, QORErrorTexts::kErrorDifferentListsLengthLD.text},
    {10322, "No fields were specified while setting projection"},
    {10323, "Cannot find field %s"},
    {10324, "Cannot find index by ID = %d"},
    {10325, "Cannot find index %s"},
    {10337, "Empty field list, item count = %d"},
    {10338, QORErrorTexts::kErrorDifferentListsLengthLD.text},
    {10342, "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = %d, Found field name = '%s'"},
    {10353, "Invalid index column count %d"},
    {10388, "Invalid scan condition - indexID = %d, count = %d"},
    {10389, QORErrorTexts::kNilPointerOccured.text},
    {10390, QORErrorTexts::kNilPointerOccured.text},
    {10391, QORErrorTexts::kNilPointerOccured.text},
    {10392, QORErrorTexts::kNotReleasedPageIsAllocated.text},
    {10393, QORErrorTexts::kNotReleasedPageIsAllocated.text},
    {10396, QORErrorTexts::kNotReleasedPageIsAllocated.text},
    {10397, QORErrorTexts::kNotReleasedPageIsAllocated.text},
    {10398, "Cannot read temporary page %d. %s"},
    {10399, "Cannot write temporary page %d. %s"},
    {10400, "Cannot write parked page %d"},
    {10401, "Cannot read parked page %d"},
    {10403, "Error importing table. Cannot copy data due to error: %s\r\n"},
    {10413, "Invalid item number - ItemNo = %d, ItemCount = %d"},
    {10419, QORErrorTexts::kStreamBlockSizeIsNotAllowed.text},
    {10420, QORErrorTexts::kStreamBlockSizeIsNotAllowed.text},
    {10424, "Duplicate field name %s"},
    {10428, "Invalid bit no = %d, number of bits = %d"},
    {10439, "'%s' is not a valid currency value"},
    {10459, QORErrorTexts::kErrorDatabaseFileIsNotOpened.text},
    {10460, QORErrorTexts::kErrorDatabaseFileIsNotOpened.text},
    {10461, QORErrorTexts::kErrorDatabaseFileSIsIn.text},
    {10462, QORErrorTexts::kErrorDatabaseFileSIsIn.text},
    {10470, "Invalid file format. Found signature: '%s', expected: '%s'"},
    {10471, "Invalid PageNo = %d"},
    {10499, "Error copying table \"%s\". Field '%s' type is not supported"},
    {10500, "Terminated by User."},
    {10501, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount.text},
    {10502, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount.text},
    {10511, QORErrorTexts::kNilPointerOccured.text},
    {10512, "Cannot repair table pages index for larg records table. Table name: \"%s\""},
    {10515, "Table '%s.%s' already exists"},
    {20001, "Error creating table handle"},
    {20017, "Cannot delete table '%s'. Table is open by another dataset"},
    {20018, "Index not found"},
    {20019, "Field %s is not in the current index"},
    {20021, "Cannot delete index '%s'. Index not found"},
    {20022, "Cannot create index '%s'. Index already exists"},
    {20025, QORErrorTexts::kIndexErrorPageIsEmpty.text},
    {20027, "Index error: cannot delete entry. Entry not found"},
    {20034, QORErrorTexts::kNoSqlStatementAvailable.text},
    {20037, QORErrorTexts::kNotReleasedPageIsAllocated.text},
    {20038, "Invalid page buffer. Buffer is Nil"},
    {20039, "Invalid page modification"},
    {20043, QORErrorTexts::kCannotFindIndexFieldS.text},
    {20044, QORErrorTexts::kPointerIsNil.text},
    {20045, QORErrorTexts::kPointerIsNil.text},
    {20046, "Invalid index name '%s'"},
    {20047, QORErrorTexts::kCannotFindIndexFieldS.text},
    {20048, "Invalid index name '%s'"},
    {20049, QORErrorTexts::kCannotFindIndexFieldS.text},
    {20050, QORErrorTexts::kCannotFindIndexFieldS.text},
    {20051, QORErrorTexts::kInvalidIndexKeyPath.text},
    {20052, QORErrorTexts::kInvalidIndexKeyPath.text},
    {20053, "Invalid get record mode for index: grmCurrent"},
    {20054, QORErrorTexts::kPointerIsNil.text},
    {20055, QORErrorTexts::kPointerIsNil.text},
    {20056, "Buffer size exceeded"},
    {20057, QORErrorTexts::kInvalidIndexForSearch.text},
    {20064, QORErrorTexts::kInvalidPageNumber.text},
    {20074, "Cannot retreive record from empty index"},
    {20075, QORErrorTexts::kCannotSetRecnoGreaterThanRecordcount.text},
    {20077, QORErrorTexts::kPointerIsNil.text},
    {20078, "Index error: invalid params"},
    {20085, "Invalid dirty page"},
    {20086, "Cannot write used page"},
    {20087, "Invalid index page"},
    {20088, "Cannot remove used page"},
    {20090, "Page is used by other session"},
    {20092, "Cannot create database. Database is already open"},
    {20094, "Cannot connect session. Maximum connections quantity exceeded or database is open in single-user mode"},
    {20095, "Cannot disconnect session"},
    {20097, "Cannot free not commited pages"},
    {20099, QORErrorTexts::kIndexErrorInvalidPageNumber.text},
    {20100, QORErrorTexts::kIndexErrorInvalidPageNumber.text},
    {20101, QORErrorTexts::kIndexErrorInvalidPosition.text},
    {20102, QORErrorTexts::kIndexErrorInvalidPosition.text},
    {20103, QORErrorTexts::kIndexErrorInvalidPosition.text},
    {20106, "Cannot add data item to page. Page is full"},
    {20111, QORErrorTexts::kInvalidPageNumber.text},
    {20112, QORErrorTexts::kIndexErrorPageIsEmpty.text},
    {20113, QORErrorTexts::kCannotSetRecnoGreaterThanRecordcount.text},
    {20123, QORErrorTexts::kInvalidPageNumber.text},
    {20128, QORErrorTexts::kErrorCreatingTableNoFieldsWere.text},
    {20135, QORErrorTexts::kNilPointerOccured.text},
    {20136, QORErrorTexts::kNilPointerOccured.text},
    {20137, QORErrorTexts::kNilPointerOccured.text},
    {20138, QORErrorTexts::kNilPointerOccured.text},
    {20139, QORErrorTexts::kNilPointerOccured.text},
    {20140, "Invalid number of records on page"},
    {20141, "Cannot add record to page. Page is full"},
    {20143, "Record not found. PageNo=%d, PageRecordCount=%d"},
    {20144, QORErrorTexts::kRecordNotFound.text},
    {20146, QORErrorTexts::kRecordNotFound.text},
    {20149, QORErrorTexts::kStreamBlockSizeIsNotAllowed.text},
    {20150, "Blob cache not released"},
    {20151, QORErrorTexts::kPointerIsNil.text},
    {20152, "Some session pages are not released"},
    {20153, "Invalid page type. Possibly data is corrupted. Expected type %d, but found %d"},
    {20155, "Invalid PageType found: %d but wanted: %d"},
    {20156, QORErrorTexts::kCannotPerformThisOperationSOn.text},
    {20157, QORErrorTexts::kCannotCreateInternalFileFileAlready.text},
    {20158, "Cannot write after end of file. FileSize=%d. Position=%d, Count=%d"},
    {20159, "Seek position bigger then file size. FileSize=%d. Position=%d"},
    {20160, "Autoinc max value exceeded for field '%s'"},
    {20161, QORErrorTexts::kPointerIsNil.text},
    {20162, QORErrorTexts::kCannotReadBlobFieldValue.text},
    {20164, "Invalid table header data"},
    {20165, "TSortedPageList.Delete - no elements in array!"},
    {20166, "TSortedPageList.Delete - element not found, key = %d, itemCount = %d"},
    {20167, "Page not found"},
    {20170, "Cannot retreive record for index"},
    {20171, "Cannot find blob field"},
    {20172, "Invalid blob field ID"},
    {20174, "Cannot create table. Record is too large to fit in current database page. Please increase page size of database file or decrease record size"},
    {20175, QORErrorTexts::kCannotPerformSOperationOn.text},
    {20176, QORErrorTexts::kPointerIsNil.text},
    {20177, QORErrorTexts::kCannotPerformSOperationOn.text},
    {20179, QORErrorTexts::kCannotPerformSOperationOn.text},
    {20180, QORErrorTexts::kCannotPerformSOperationOn.text},
    {20181, QORErrorTexts::kCannotPerformSOperationOn.text},
    {20182, QORErrorTexts::kCannotPerformSOperationOn.text},
    {20183, QORErrorTexts::kCannotPerformSOperationOn.text},
    {20186, "Invalid Session ID"},
    {20187, "Table file compression error"},
    {20189, QORErrorTexts::kTableFileDecompressionErrorProbablyTable.text},
    {20200, "Cannot set table lock. Try to repair database or to increase number of allowed connections"},
    {20201, QORErrorTexts::kSomeTableLocksStillExist.text},
    {20202, "Cannot remove table lock. Lock not found"},
    {20203, "Cannot set table lock"},
    {20204, QORErrorTexts::kCannotUnlockTable.text},
    {20205, "Cannot lock record"},
    {20206, "Cannot unlock record"},
    {20208, "Cannot access table '%s' in exclusive mode. Probably the table is open by another user"},
    {20209, "Cannot open table '%s'. Table is locked"},
    {20210, "Database tables are locked"},
    {20211, "Cannot unlock database tables"},
    {20221, QORErrorTexts::kPointerIsNil.text},
    {20222, QORErrorTexts::kPointerIsNil.text},
    {20223, QORErrorTexts::kTableIsLocked.text},
    {20224, QORErrorTexts::kTableIsLocked.text},
    {20225, QORErrorTexts::kTableIsLocked.text},
    {20226, QORErrorTexts::kCannotUnlockTable.text},
    {20227, QORErrorTexts::kCannotUnlockTable.text},
    {20228, "Cannot access table '%s' in exclusive mode. Probably the table is open by another user"},
    {20229, "Database is not in transaction. Cannot perform operation"},
    {20233, "Cannot commit changes. Locks of modified tables failed"},
    {20234, QORErrorTexts::kSomeTableLocksStillExist.text},
    {20235, "Cannot open database in multi-user and signle-user mode at the same time"},
    {20237, "Invalid database format"},
    {20238, "Cannot convert database to the new format. %s Please send this message and the database file to the program's support."},
    {20242, "Cannot access table '%s' in exclusive mode. Probably the table is open by another cursors"},
    {20243, "Invalid field number in ORDER BY clause: %d"},
    {20244, "Having condition is not applicable"},
    {20245, "Invalid field for GROUP BY. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d"},
    {20246, "Subquery must have only one result field, but subquery's FieldCount=%d"},
    {20247, "Subquery must have only one row"},
    {20248, "Invalid blob field size"},
    {20249, "Subquery must have one row, but it contains 0 rows"},
    {20254, QORErrorTexts::kPointerIsNil.text},
    {20255, QORErrorTexts::kInvalidIndexForSearch.text},
    {20257, "Invalid BlobCompressionMode (must be in 1..9 range) for blob field '%s'. Cannot create table '%s'"},
    {20258, "No active index is set for Key search. Set Table.IndexName to the index on search fields."},
    {20259, "Number of field names doesn't equal to the number of field values: %d <> %d. Found at line %d, column %d"},
    {20261, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20262, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {20263, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20264, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20265, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {20266, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20267, "comma (\",\") expected but not found at line %d, column %d"},
    {20268, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {20269, "Expression (Name=\"%s\", DisplayName=\"%s\") cannot be used with GROUP BY. Possibly expression is not aggregate, but it uses fields not included into group fields"},
    {20270, "ON condition for JOIN is not applicable"},
    {20272, "UNION subselect cannot contain INTO caluse. Use SELECT * INTO table FROM (select ... union select ...) instead"},
    {20275, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20276, "COALESCE arguments are missed at line %d, column %d"},
    {20277, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20278, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20279, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20280, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20281, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {20282, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20283, "Date string expected \"YYYY-MM-DD\", but found \"%s\" at line %d, column %d"},
    {20284, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20285, QORErrorTexts::kTimeStringExpectedHhMmSsBut.text},
    {20286, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20287, QORErrorTexts::kTimeStringExpectedHhMmSsBut.text},
    {20288, QORErrorTexts::kTokenSExpectedButSFound.text},
    {20290, "Cannot add blob. Page is full: BlobCount=%d, BlobOffset=%d, BlobSize=%d, PageDataSize=%d, SizeInBlobPageIndex=%d"},
    {20291, QORErrorTexts::kCannotReadBlobFieldValue.text},
    {20292, "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=%d, MostUpdated.RecordCount=%d"},
    {20294, "Invalid escape character length (should be a single character) at line %d, column %d"},
    {20295, "Cannot index BLOB field '%s'. Direct indexing of BLOB fields is not supported yet, please use CAST(blob_field, string) function to convert BLOB field to a string expression before indexing."},
    {20297, "Cannot copy table \"%s\". Field object for field \"%s\" is not created."},
    {20298, "Database password is invalid."},
    {20300, "Invalid blob page data. PageNo=%d, Offset=%d"},
    {20301, "Invalid large blob page list. PageNo=%d"},
    {20302, "Cannot connect session. Sessions file is locked"},
    {20303, "Invalid record page. PageNo=%d"},
    {20305, "Cannot tell how blob is stored. PageNo=%d, Slot=%d"},
    {20306, "Table locks were lost when the database file was reopened"},
    {20308, "Connection slots were lost when the database file was reopened"},
    {20350, "Index key is too large. An index entry of %d bytes needs two entries per page, but a page holds %d bytes of entries"},
    {20351, "Cannot insert index entry. The index would have more than %d levels"},
    {20352, "Index page is corrupted. PageNo: %d"},
    {20353, "Invalid index key path. The index has more than %d levels"},
    {20354, QORErrorTexts::kInvalidIndexKeyPath.text},
    {20355, "Cannot create unique index '%s'. The table has duplicate keys"},
    {20357, "Query execution cancelled"},
    {30003, "Cannot allocate %d bytes"},
    {30004, "Memory limit exceeded (Limit = %d bytes)"},
    {30007, QORErrorTexts::kUnsupportedDataTypeS.text},
    {30012, "No SequenceLastValue in session for sequence '%s'. Call GetNextVal first"},
    {30016, QORErrorTexts::kValueIsNull.text},
    {30026, QORErrorTexts::kConstraintSViolatedValueInField.text},
    {30027, QORErrorTexts::kFieldSNotFound.text},
    {30029, "Constraint '%s' violated. Value in field '%s' cannot be lower than '%s'"},
    {30030, "Constraint '%s' violated. Value in field '%s' cannot be greater than '%s'"},
    {30031, QORErrorTexts::kFieldDNotFound.text},
    {30032, QORErrorTexts::kFieldDNotFound.text},
    {30035, QORErrorTexts::kNotImplementedYet.text},
    {30036, QORErrorTexts::kNotImplementedYet.text},
    {30037, QORErrorTexts::kNotImplementedYet.text},
    {30038, QORErrorTexts::kNotImplementedYet.text},
    {30039, QORErrorTexts::kNotImplementedYet.text},
    {30040, QORErrorTexts::kNotImplementedYet.text},
    {30044, "Cannot compare Incompatible DataTypes: '%s' and '%s'"},
    {30045, "Unknown return code: %d"},
    {30046, "Unicode is not supported by the system: wide string comparison failed"},
    {30047, QORErrorTexts::kUnknownDatatypeS.text},
    {30050, QORErrorTexts::kUnknownDatatypeS.text},
    {30051, QORErrorTexts::kCannotCastFromSToS.text},
    {30052, QORErrorTexts::kCannotCastFromSToS.text},
    {30054, "Cannot copy data into new memory"},
    {30059, QORErrorTexts::kMissingSymbolAtLineDColumn.text},
    {30060, "Unexpected symbol ')' found at line %d, column %d"},
    {30061, "Unterminated string at line %d, column %d"},
    {30062, "Invalid numeric symbol '%s' at line %d, column %d"},
    {30063, QORErrorTexts::kUnexpectedEndOfSqlCommandFound.text},
    {30064, QORErrorTexts::kUnexpectedTokenSFound.text},
    {30066, QORErrorTexts::kBooleanExpressionExpectedButSFound.text},
    {30067, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30069, QORErrorTexts::kBooleanExpressionExpectedButSFound.text},
    {30070, QORErrorTexts::kBooleanExpressionExpectedButSFound.text},
    {30073, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30074, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30075, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30076, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30077, "Cannot convert an expression to specified type: '%s'"},
    {30078, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30079, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30080, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30081, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30082, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30083, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30084, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30085, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30086, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30089, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30090, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30091, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30092, QORErrorTexts::kStringArgumentExpectedForFunctionS.text},
    {30093, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30094, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30095, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30096, QORErrorTexts::kConstDateformatStringExpectedButS.text},
    {30097, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30098, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30099, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30100, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30101, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30102, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30103, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30104, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30105, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30106, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30107, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30108, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30109, QORErrorTexts::kConstDateformatStringExpectedButS.text},
    {30110, QORErrorTexts::kValueIsNull.text},
    {30112, "Count of FieldNames (%d) not equal counts of KeyValues (%d)"},
    {30113, QORErrorTexts::kUnsupportedVariantTypeS.text},
    {30114, QORErrorTexts::kUnsupportedVariantTypeS.text},
    {30115, QORErrorTexts::kFieldSNotFound.text},
    {30116, QORErrorTexts::kUnknownOperatorS.text},
    {30117, QORErrorTexts::kUnknownOperatorS.text},
    {30118, QORErrorTexts::kUnexpectedEndOfSqlCommandFound.text},
    {30119, QORErrorTexts::kBlankSqlCommand.text},
    {30120, "Not string argument in function '%s'"},
    {30121, QORErrorTexts::kUnknownOperatorS.text},
    {30123, "Cannot invert value with not numeric type '%s'"},
    {30125, "Arithmetic overflow in numeric operator '%s'"},
    {30128, "Division error: %s"},
    {30129, "AM/PM word expected, but '%s' found"},
    {30130, QORErrorTexts::kUnknownOperatorS.text},
    {30132, QORErrorTexts::kNotNumericArgumentInNumericOperator.text},
    {30133, QORErrorTexts::kNotNumericArgumentInNumericOperator.text},
    {30134, QORErrorTexts::kUnknownOperatorS.text},
    {30136, QORErrorTexts::kUnexpectedEndOfSqlCommandFound.text},
    {30137, "Memory overrun detected"},
    {30140, QORErrorTexts::kValueIsNull.text},
    {30141, "Cannot perform this operation on an open dataset"},
    {30142, QORErrorTexts::kNoSqlStatementAvailable.text},
    {30144, "Search condition is not applicable"},
    {30145, QORErrorTexts::kBlankSqlCommand.text},
    {30146, QORErrorTexts::kBlankSqlCommand.text},
    {30195, "Column '%s' from ORDER BY clause not found"},
    {30196, "Dataset and AO not assigned"},
    {30197, QORErrorTexts::kFieldSNotFound.text},
    {30198, "Node is not field"},
    {30247, "Cannot create table. Table '%s' already exists"},
    {30248, "Error creating table: '%s'"},
    {30250, "Error dropping table: '%s'"},
    {30259, QORErrorTexts::kFieldSNotFound.text},
    {30265, "Error altering table: '%s'"},
    {30283, QORErrorTexts::kCannotDetermineExpressionType.text},
    {30284, QORErrorTexts::kCannotDetermineExpressionType.text},
    {30286, "Cannot allocate 0 bytes"},
    {30289, QORErrorTexts::kUnknownDatatypeS.text},
    {30299, "default value for column '%s' declared twice"},
    {30316, "Unknown Constraint Type: '%d'"},
    {30319, "Primary Key constraint '%s' violated. Duplicate found."},
    {30320, "Constraint unique '%s' violated. Duplicate found."},
    {30321, "Invalid constraint column count %d"},
    {30327, "Invalid table name in reference. Table name = %s, table alias = %s, tname = %s"},
    {30330, QORErrorTexts::kConstraintSViolatedValueInField.text},
    {30334, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30337, QORErrorTexts::kFieldSNotFound.text},
    {30338, QORErrorTexts::kUnknownOperatorS.text},
    {30339, "The method '%s' not overrided in class '%s'"},
    {30343, QORErrorTexts::kFieldSNotFound.text},
    {30344, QORErrorTexts::kCannotRenameFieldSFieldS.text},
    {30345, QORErrorTexts::kFieldSNotFound.text},
    {30346, QORErrorTexts::kCannotRenameFieldSFieldS.text},
    {30347, "Restructure table error: '%s'"},
    {30349, QORErrorTexts::kFieldSNotFound.text},
    {30351, "Field by name '%s' already exists"},
    {30356, "Parameter Value undefined (FieldName='%s', Type='%s')"},
    {30358, "Value for parameter '%s' not found"},
    {30359, QORErrorTexts::kValueIsNull.text},
    {30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s"},
    {30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s"},
    {30365, "Cannot close file:'%s' Error code: %d. ErrorMessage: %s"},
    {30366, "Unknown Access mode: '%d'"},
    {30367, "Unknown Share mode: '%d'"},
    {30370, "Cannot Truncate File '%s' to %d bytes. ErrorCode:%d. ErrorMessage: %s"},
    {30371, "Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s"},
    {30372, "Cannot Set File Position to %d. FileName='%s'. FilePosition = %d, FileSize = %d"},
    {30374, "Cannot create file with blank FileName"},
    {30376, "Cannot perform this operation (%s) on a closed file"},
    {30377, "Cannot perform this operation (%s) on a opened file"},
    {30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s"},
    {30382, "Unknown Page Type: (%d)"},
    {30383, QORErrorTexts::kCannotCreateInternalFileFileAlready.text},
    {30387, "Cannot Read internal file. FileSize=%d. ReadSize=%d"},
    {30388, "Cannot Read internal file: its page chain ends early. StoredSize=%d. Read=%d. Count=%d"},
    {30389, QORErrorTexts::kCannotPerformThisOperationSOn.text},
    {30392, "Error Creating SystemDirectory. SystemDirectoryPageNo=%d. Real PageNo=%d."},
    {30393, "Table list file already opened."},
    {30395, "Cannot create table. Table '%s' already exists"},
    {30396, QORErrorTexts::kTableSNotExists.text},
    {30397, QORErrorTexts::kTableSNotExists.text},
    {30399, QORErrorTexts::kErrorDatabaseFileIsNotOpened.text},
    {30401, "Cannot get NextObjectID. File area is Locked."},
    {30402, QORErrorTexts::kFieldDNotFound.text},
    {30403, QORErrorTexts::kFieldDNotFound.text},
    {30405, QORErrorTexts::kTableSNotExists.text},
    {30407, QORErrorTexts::kNilPointerOccured.text},
    {30410, QORErrorTexts::kNilPointerOccured.text},
    {30412, "Invalid autoinc state: %d values for %d fields"},
    {30425, "Page: %d already used"},
    {30427, "Page: %d already free"},
    {30430, QORErrorTexts::kPageDCannotBeAddressedTotalpagecount.text},
    {30431, QORErrorTexts::kPageDCannotBeAddressedTotalpagecount.text},
    {30434, "Cannot delete PFS or EAM page. PageNo=%d"},
    {30445, "Cannot open database because incorrect password"},
    {30446, "Decrypt page error. Check CRC failed. PageNo: %d"},
    {30447, "Cannot copy table '%s.%s' into it self"},
    {30448, "Table '%s.%s' already exists"},
    {30450, "Create table '%s.%s' error: '%s'"},
    {30451, "Table %s already exists"},
    {30452, "Cannot rename table '%s' into itself"},
    {30453, "Cannot create table '%s' with field: %s %s(%d)"},
    {30455, "Unknown cipher number: %d"},
    {30456, "Cannot write rollback journal '%s'. ErrorCode:%d. ErrorMessage: %s"},
    {30462, "Database '%s' has an interrupted commit that only a writer can roll back"},
    {30464, "Cannot write allocation log '%s'. ErrorCode:%d. ErrorMessage: %s"},
    {30465, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30466, QORErrorTexts::kUnsupportedDataTypeS.text},
    {30467, QORErrorTexts::kInputExpressionForCaseFunctionExpected.text},
    {30468, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30469, QORErrorTexts::kWhenExpressionForCaseFunctionExpected.text},
    {30470, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30471, QORErrorTexts::kElseResultExpressionForCaseFunction.text},
    {30472, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30474, QORErrorTexts::kSearchConditionForCaseFunctionExpected.text},
    {30475, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30476, QORErrorTexts::kWhenExpressionForCaseFunctionExpected.text},
    {30477, QORErrorTexts::kElseResultExpressionForCaseFunction.text},
    {30478, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30479, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30480, QORErrorTexts::kStringArgumentExpectedForFunctionS.text},
    {30481, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30482, QORErrorTexts::kInvalidPointer.text},
    {30491, "Error truncating table: '%s'"},
    {30492, QORErrorTexts::kMissingSymbolAtLineDColumn.text},
    {30497, QORErrorTexts::kUnexpectedEndOfSqlCommandFound.text},
    {30499, "Missing field name. FieldNo=%d, table '%s'"},
    {30501, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30502, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30503, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30504, QORErrorTexts::kArgumentExpectedForFunctionSAt.text},
    {30505, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30506, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30507, "Expression is nested too deeply (more than %d levels) at line %d, column %d"},
    {30508, QORErrorTexts::kTokenSExpectedButSFound.text},
    {30509, "Database '%s' has a damaged commit journal (%s): the database needs repair"},
};
