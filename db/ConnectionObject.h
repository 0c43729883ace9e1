// ConnectionObject: one open (or closed) connection to a data source: the provider, its open data
// source and the session in which commands run. Not a component; TADOConnection holds one, and a
// query holds one for a connection of its own. Failures throw EOleException.
#pragma once

#include <QString>
#include <memory>

#include "provider/Provider.h"
#include "provider/ProviderCatalog.h"

class ConnectionObject {
  public:
    ConnectionObject() = default;
    ~ConnectionObject();
    ConnectionObject(const ConnectionObject&) = delete;
    ConnectionObject& operator=(const ConnectionObject&) = delete;

    struct Settings {
        QString connection_string;
        QString provider;  // used when the text names none
        provider::AccessMode mode = provider::AccessMode::kUnknown;
        QString user;
        QString password;
    };

    // Opens the data source and a session. Throws EOleException; stays closed then.
    void Open(const provider::ProviderCatalog& catalog, const Settings& settings);
    void Close();
    bool IsOpen() const { return session_ != nullptr; }
    // The text the open data source reports (empty while closed).
    QString ReportedConnectionString() const;
    // Runs one statement; throws EOleException naming nothing but the provider's description.
    provider::CommandResult Execute(const QString& text, const provider::CommandOptions& options);
    QString ProviderName() const { return provider_name_; }

  private:
    std::unique_ptr<provider::IProvider> provider_;
    std::unique_ptr<provider::IDataSource> data_source_;
    std::unique_ptr<provider::ISession> session_;
    QString provider_name_;
};
