// Where the programs keep their settings and find their data files.
//
// A copy run from a folder it may write into (the build folder) keeps
// "para.vts" beside itself and finds "data.vts" there. An installed copy keeps
// "para.vts" in the user's configuration folder, $XDG_CONFIG_HOME/pqdesk
// (~/.config/pqdesk without it), and finds "data.vts" in the installed data
// folder, share/pqdesk beside the programs' folder. A copy is installed when
// its folder is not writable or when that data folder is there (root may
// write into /usr/bin, yet must not leave its settings there).
#pragma once

#include <QString>

namespace pq {

struct ProgramFolder {
  QString path;          // the folder that holds the program
  bool writable = true;  // the user may write into it
};

// The installed data folder for programs in `program_folder`.
QString installed_data_folder(const QString& program_folder);

// Where "para.vts" lives for a program in `program`, given the values of
// XDG_CONFIG_HOME (ignored unless absolute) and HOME.
QString settings_path_for(const ProgramFolder& program, const QString& xdg_config_home,
                          const QString& home);

// A data file `name`: beside the program when it is there, else in the
// installed data folder when that exists, else beside the program (so that a
// message names where it was looked for).
QString data_file_path_for(const QString& program_folder, const QString& name);

// The same for the running program.
QString settings_path();
QString data_file_path(const QString& name);

}  // namespace pq
