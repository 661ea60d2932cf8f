// A self-signed certificate for a local TLS test server.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace kavrin::test {

// A self-signed certificate for 127.0.0.1 and its key, as PEM files in `folder`.
inline bool writeSelfSignedCertificate(const std::filesystem::path& folder) {
    // Both objects are owned from here on, so each early return below frees them. Either pointer
    // is null when OpenSSL fails to create it.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) {
        return false;
    }
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Seconds relative to now: valid since an hour ago and for one more day.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Naming the subject as issuer makes the certificate self-signed. The name is filled first
    // because this call copies it.
    X509_set_issuer_name(cert.get(), name);
    // Signing comes last, as the signature covers the fields set above; 0 means failure.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        return false;
    }
    std::unique_ptr<FILE, decltype(&std::fclose)> keyFile(
        std::fopen((folder / "key.pem").c_str(), "wb"), std::fclose);
    std::unique_ptr<FILE, decltype(&std::fclose)> certFile(
        std::fopen((folder / "cert.pem").c_str(), "wb"), std::fclose);
    // A file that did not open ends the chain before anything is written through it. The key is
    // stored unencrypted.
    return keyFile && certFile &&
           PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) &&
           PEM_write_X509(certFile.get(), cert.get());
}

}  // namespace kavrin::test
