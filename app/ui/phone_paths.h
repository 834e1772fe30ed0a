// Pieces of local paths (separator "\") and phone paths (separator "/"), unique local names,
// the text tests of the feedback form and the local folder-tree delete. The path functions
// write their result to an out text and return its length, 0 for a null input.
#pragma once

#include <cstdint>
#include <string>

// The text after the last "\" (the whole text when there is none).
int PathFileName(const wchar_t* path, std::wstring& name);
// The text after the last "/".
int PhonePathFileName(const wchar_t* path, std::wstring& name);
// The text after the last "\", cut before its first ".".
int PathFileTitle(const wchar_t* path, std::wstring& title);
// The text after the last "/", cut before its first ".".
int PhonePathFileTitle(const wchar_t* path, std::wstring& title);
// The text before the last "/"; empty when there is none.
int PhonePathParent(const wchar_t* path, std::wstring& parent);
// folder "\" name, with one trailing "\" of the folder dropped and every leading "\" of the
// name skipped; 0 with path unchanged when either part is null or empty.
int JoinPath(const wchar_t* folder, const wchar_t* name, std::wstring& path);
// The same with "/".
int JoinPhonePath(const wchar_t* folder, const wchar_t* name, std::wstring& path);
// Inserts text before the last "." of path (appends it without a dot); 0 for an empty path.
int InsertBeforeExtension(std::wstring& path, const std::wstring& text);
// The path itself when nothing exists there, else the first free "title(n).ext", n = 1, 2...
int MakeUniqueLocalPath(std::wstring& path);

// Every character is a digit 0 to 9 (an empty text is true).
bool IsAllDigits(const std::wstring& text);
// IsAllDigits, with "-" and the wide character 0xA1AA read as "0".
bool IsDigitsOrDashes(const std::wstring& text);
// The text holds an "@" that is not its first character.
bool HasAtSign(const std::wstring& text);
// The size of a local file; false when it cannot be opened.
bool GetLocalFileLength(const std::wstring& path, std::uint64_t& length);
// Deletes a local folder with everything in it. Links inside are removed, never followed;
// an empty path, the root, the home folder and a path that is no folder (a link to one
// included) are refused. True when the folder is gone.
bool DeleteFolderTree(const std::wstring& path);
