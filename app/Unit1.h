// Unit1: the main window. TForm1 holds the window's components, made by its layout, and the
// handlers of its events: the set-up and release of the Paradox data source (FormCreate,
// FormClose) and the three table commands on the right-hand buttons.
#pragma once

#include "db/TADOConnection.h"
#include "db/TADOQuery.h"
#include "forms/TButton.h"
#include "forms/TDBGrid.h"
#include "forms/TDataSource.h"
#include "forms/TForm.h"
#include "forms/TPanel.h"

class TForm1 : public TForm {
  public:  // components managed by the layout
    TADOConnection* ADOConnection1 = nullptr;
    TADOQuery* ADOQuery1 = nullptr;
    TDataSource* DataSource1 = nullptr;
    TPanel* Panel1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    void FormCreate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);

  public:
    using TForm::TForm;
};

// The single instance of the main window, set by CreateForm at the program start.
extern TForm1* Form1;

// The window's layout TFORM1: applied while the window is built, before its create event.
void ApplyLayout(TForm1& Form);
