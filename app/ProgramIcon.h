#pragma once
// The program's own icon: a white quill on a deep blue disc, drawn at each size asked.
#include <QIcon>

QIcon ProgramIcon();
