#pragma once
// The program's files as a start finds them.
#include "app/post_list_model.h"
#include "app/status_notes.h"
#include "records/setup_file.h"

// Removes the leftovers of saves a kill cut short, reads the settings (or writes the defaults)
// and reads the watched posts into `posts`. False, once the user has been told which
// file and why, when setup.dat could not be written: the program then ends.
bool LoadFilesAtStart(const SetupAccess& setupAccess, PostListModel& posts, StatusNotes& notes);
