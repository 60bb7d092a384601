// TestCertificates: a throwaway certificate authority and server
// certificates signed by it, made with the openssl command in a temporary
// folder when a test needs TLS. Each server certificate names its host
// (a DNS name, or an IP address given as "IP:…"). Owns the folder; one thread.
#pragma once

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/TempDir.h"

namespace casesync::testing {

class TestCertificates {
 public:
  explicit TestCertificates(const std::string& caName = "casesync test CA") {
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=" + caName +
        "' -keyout ca.key -out ca.pem");
  }

  // Makes NAME.pem and NAME.key for a server known as `subjectAltName`
  // (e.g. "IP:127.0.0.1,DNS:localhost"), signed by this authority.
  void server(const std::string& name, const std::string& subjectAltName) {
    std::ofstream(dir_.file(name + ".ext")) << "subjectAltName=" << subjectAltName << "\n";
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=" + name + "' -keyout " +
        name + ".key -out " + name + ".csr");
    run("openssl x509 -req -in " + name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile " + name +
        ".ext -out " + name + ".pem");
  }

  std::string ca() const { return dir_.file("ca.pem").string(); }
  std::string cert(const std::string& name) const { return dir_.file(name + ".pem").string(); }
  std::string key(const std::string& name) const { return dir_.file(name + ".key").string(); }

 private:
  void run(const std::string& command) {
    const std::string line = "cd '" + dir_.path().string() + "' && " + command + " >openssl.log 2>&1";
    if (std::system(line.c_str()) != 0) throw std::runtime_error("openssl failed: " + command);
  }

  testsupport::TempDir dir_{"tls"};
};

}  // namespace casesync::testing
