#pragma once

#include <wx/app.h>

class CExplorerApp : public wxApp {
 public:
  bool OnInit() override;
};
