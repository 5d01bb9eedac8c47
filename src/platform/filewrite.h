#pragma once

#include <string>
#include <sys/stat.h>

// Writes Text to the file Path whole or not at all, for a file the operator asked for (an
// export): it is written beside its place under a temporary name, whose length never makes a
// valid name too long, and renamed into it, so that a failure leaves no part of a file behind.
// A new file gets the mode the umask gives any new file; a file replaced keeps its mode. A
// symbolic link stays a link: the chain of links is followed as the kernel follows it on
// opening, a relative target from its link's folder, and its end is written, made where it is
// not there yet; a loop, a link the kernel would refuse to follow, or a missing folder is
// refused. Gives the reason of a failure (with where a link leads), or nothing.
std::string WriteWhole(const std::string& Path, const std::string& Text);

// Whether the system follows the symbolic link Link in the folder Folder for User where it
// protects links (fs.protected_symlinks): not where the folder is shared (sticky and writable by
// all) and the link belongs neither to User nor to the folder's owner.
bool MayFollowLink(const struct stat& Link, const struct stat& Folder, uid_t User);
