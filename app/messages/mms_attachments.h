// Saving the picture and sound files of a multimedia message into a folder the user chooses.
// The files are those the message's slides point to on the local disk. Their names may come
// from a message of any sender, so each copy keeps only a cleaned plain name and is created
// anew inside the chosen folder, never over an existing file or through a link.
#pragma once

#include <string>

class CWnd;
class MediaMsg;

namespace vexa::messages {

// A copied name never gets a number beyond this; the copy gives up instead.
inline constexpr int kMaxAttachmentNumber = 9999;

// Keeps `flag` while no slide has a picture or sound path; 0 at the first one that has.
int MmsHasNoAttachments(int& flag, MediaMsg* message);
// The part after the last "\" or "/" (the whole text when there is none).
std::wstring FileNameOfPath(const std::wstring& path);
// Copies the file as "<n><name>" into the folder, for the first n from 0 whose name is free.
// False for an empty source or when the copy failed for another reason than a taken name;
// true, copying nothing, when the source has no usable name.
bool CopyAttachmentToFolder(const std::wstring& source, const std::wstring& folder);
// Asks for a folder and copies every existing picture and sound file of the slides there,
// picture before sound, slide by slide; reports the end. False when there is nothing to save
// or no folder was chosen.
bool SaveMmsAttachments(CWnd* owner, MediaMsg* message, int& flag);

}  // namespace vexa::messages
