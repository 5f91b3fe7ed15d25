// The Java side of tests/interop/check_interop.py: Java 17's own classes
// (KeyStore, KeyFactory, EncryptedPrivateKeyInfo, CertificateFactory; the
// SUN, SunEC and SunJCE providers) and Bouncy Castle, each as a reader of the
// files tavrik writes and as a writer of files tavrik reads.
//
// One request a line on standard input, words separated by tabs; one answer
// a line on standard output, a JSON object: what the peer read
// ({"keys":[{"d":..., "point":...}], "certs":[SHA-256 of each DER]}) or
// wrote ({"wrote": FILE, ...}), or {"error": the peer's words}. Run as a
// single-file program: java -cp BC-JARS JavaPeer.java < requests
import java.io.*;
import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.security.*;
import java.security.cert.*;
import java.security.interfaces.ECPrivateKey;
import java.security.interfaces.ECPublicKey;
import java.security.spec.*;
import java.util.*;
import javax.crypto.*;
import javax.crypto.spec.PBEKeySpec;

import org.bouncycastle.asn1.ASN1ObjectIdentifier;
import org.bouncycastle.asn1.gm.GMObjectIdentifiers;
import org.bouncycastle.asn1.pkcs.PKCSObjectIdentifiers;
import org.bouncycastle.asn1.pkcs.PrivateKeyInfo;
import org.bouncycastle.asn1.x500.X500Name;
import org.bouncycastle.asn1.x509.SubjectPublicKeyInfo;
import org.bouncycastle.cert.X509CertificateHolder;
import org.bouncycastle.cert.jcajce.JcaCertStore;
import org.bouncycastle.cert.jcajce.JcaX509CertificateConverter;
import org.bouncycastle.cms.CMSAbsentContent;
import org.bouncycastle.cms.CMSSignedData;
import org.bouncycastle.cms.CMSSignedDataGenerator;
import org.bouncycastle.cert.jcajce.JcaX509v3CertificateBuilder;
import org.bouncycastle.jce.ECNamedCurveTable;
import org.bouncycastle.jce.provider.BouncyCastleProvider;
import org.bouncycastle.jce.spec.ECNamedCurveParameterSpec;
import org.bouncycastle.openssl.PEMKeyPair;
import org.bouncycastle.openssl.PEMParser;
import org.bouncycastle.openssl.jcajce.JcaPEMKeyConverter;
import org.bouncycastle.openssl.jcajce.JcaPEMWriter;
import org.bouncycastle.openssl.jcajce.JceOpenSSLPKCS8DecryptorProviderBuilder;
import org.bouncycastle.operator.ContentSigner;
import org.bouncycastle.operator.jcajce.JcaContentSignerBuilder;
import org.bouncycastle.pkcs.PKCS8EncryptedPrivateKeyInfo;
import org.bouncycastle.pkcs.PKCS8EncryptedPrivateKeyInfoBuilder;
import org.bouncycastle.pkcs.jcajce.JcePKCSPBEInputDecryptorProviderBuilder;
import org.bouncycastle.pkcs.jcajce.JcePKCSPBEOutputEncryptorBuilder;

public class JavaPeer {
  static final String BC = "BC";

  public static void main(String[] args) throws Exception {
    Security.addProvider(new BouncyCastleProvider());  // last: the JDK's own providers stay first
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    for (String line; (line = in.readLine()) != null;) {
      if (line.isBlank()) continue;
      String[] w = line.split("\t", -1);
      String answer;
      try {
        answer = run(w);
      } catch (Throwable e) {
        answer = "{\"error\":" + str(e.getClass().getSimpleName() + ": " + e.getMessage()) + "}";
      }
      System.out.println(answer);
      System.out.flush();
    }
  }

  static String run(String[] w) throws Exception {
    switch (w[0]) {
      // Readers. Java's own: KeyStore (SUN), PKCS#8 and SubjectPublicKeyInfo DER
      // (SunEC), EncryptedPrivateKeyInfo (SunJCE), certificates (SUN).
      case "jdk-pkcs12": return readKeyStore(KeyStore.getInstance("PKCS12", "SUN"), w[1], w[2]);
      case "jdk-pkcs8-der":
        return keys(KeyFactory.getInstance("EC", "SunEC").generatePrivate(new PKCS8EncodedKeySpec(read(w[1]))));
      case "jdk-pkcs8-encrypted": return keys(jdkDecrypt(pemBody(w[1]), w[2]));
      case "jdk-pubkey-der":
        return point(KeyFactory.getInstance("EC", "SunEC").generatePublic(new X509EncodedKeySpec(read(w[1]))));
      case "jdk-cert": return certs(CertificateFactory.getInstance("X.509", "SUN").generateCertificates(file(w[1])));
      // Bouncy Castle's: PEM files of every kind through its PEMParser, and its KeyStore.
      case "bc-pem": return bcPem(w[1], w.length > 2 ? w[2] : "");
      case "bc-pkcs12": return readKeyStore(KeyStore.getInstance("PKCS12", BC), w[1], w[2]);
      // Writers.
      case "bc-write": return bcWrite(w[1], w[2], new BigInteger(w[3], 16), w[4]);
      case "jdk-write-pkcs8-encrypted": return jdkWritePkcs8(w[1], w[2], w[3]);
      // Certification requests (csr): Bouncy Castle's reading and writing.
      case "bc-csr": return bcCsr(w[1]);
      case "bc-write-csr": return bcWriteCsr(w[1], w[2], new BigInteger(w[3], 16));
      // Certificate bundles: Java's CertPath in its PKCS#7 encoding, and Bouncy
      // Castle's certs-only CMS SignedData (which takes SM2 certificates).
      case "jdk-write-p7b": return jdkWriteP7b(w[1], w[2]);
      case "bc-write-p7b": return bcWriteP7b(w[1], w[2]);
      default: throw new IllegalArgumentException("unknown request " + w[0]);
    }
  }

  // ---- readers

  static String readKeyStore(KeyStore ks, String path, String password) throws Exception {
    try (InputStream in = file(path)) {
      ks.load(in, password.toCharArray());
    }
    List<String> keys = new ArrayList<>();
    List<java.security.cert.Certificate> all = new ArrayList<>();
    for (String alias : Collections.list(ks.aliases())) {
      if (ks.isKeyEntry(alias)) {
        keys.add(keyObject((PrivateKey) ks.getKey(alias, password.toCharArray())));
        java.security.cert.Certificate[] chain = ks.getCertificateChain(alias);
        if (chain != null) all.addAll(Arrays.asList(chain));
      } else if (ks.getCertificate(alias) != null) {
        all.add(ks.getCertificate(alias));
      }
    }
    return "{\"keys\":[" + String.join(",", keys) + "]," + certList(all) + "}";
  }

  // PBES2 as Java reads it: the algorithm name Java gives the parameters
  // ("PBEWithHmacSHA256AndAES_256") picks the cipher and key factory.
  static PrivateKey jdkDecrypt(byte[] der, String password) throws Exception {
    EncryptedPrivateKeyInfo info = new EncryptedPrivateKeyInfo(der);
    AlgorithmParameters params = info.getAlgParameters();
    String name = params.toString();
    SecretKey key = SecretKeyFactory.getInstance(name, "SunJCE").generateSecret(new PBEKeySpec(password.toCharArray()));
    Cipher cipher = Cipher.getInstance(name, "SunJCE");
    cipher.init(Cipher.DECRYPT_MODE, key, params);
    return KeyFactory.getInstance("EC", "SunEC").generatePrivate(info.getKeySpec(cipher));
  }

  static String bcPem(String path, String password) throws Exception {
    Object o;
    try (PEMParser p = new PEMParser(new InputStreamReader(file(path), StandardCharsets.US_ASCII))) {
      o = p.readObject();
    }
    JcaPEMKeyConverter convert = new JcaPEMKeyConverter().setProvider(BC);
    if (o instanceof PKCS8EncryptedPrivateKeyInfo e) {
      // Bouncy Castle's two decryptors: the one for PBES2 as OpenSSL writes it,
      // then the one for the PKCS#12 schemes.
      PrivateKeyInfo plain;
      try {
        plain = e.decryptPrivateKeyInfo(new JceOpenSSLPKCS8DecryptorProviderBuilder().setProvider(BC).build(password.toCharArray()));
      } catch (Exception first) {
        try {
          plain = e.decryptPrivateKeyInfo(new JcePKCSPBEInputDecryptorProviderBuilder().setProvider(BC).build(password.toCharArray()));
        } catch (Exception second) {
          throw new Exception(first.getMessage() + " / " + second.getMessage());
        }
      }
      return keys(convert.getPrivateKey(plain));
    }
    if (o instanceof PrivateKeyInfo k) return keys(convert.getPrivateKey(k));
    if (o instanceof PEMKeyPair kp) return keys(convert.getPrivateKey(kp.getPrivateKeyInfo()));
    if (o instanceof SubjectPublicKeyInfo s) return point(convert.getPublicKey(s));
    if (o instanceof X509CertificateHolder c) {
      return certs(List.of(new JcaX509CertificateConverter().setProvider(BC).getCertificate(c)));
    }
    throw new Exception("PEMParser gave " + (o == null ? "nothing" : o.getClass().getSimpleName()));
  }

  // bc-csr FILE: a PEM certification request as Bouncy Castle reads it: its
  // subject (RFC 4519 names, the RDNs in request order), its key's point,
  // the DNS names asked for, and whether its own key made its signature
  // (SM3withSM2 under Bouncy Castle's default identifier 1234567812345678).
  static String bcCsr(String path) throws Exception {
    Object o;
    try (PEMParser p = new PEMParser(new InputStreamReader(file(path), StandardCharsets.US_ASCII))) {
      o = p.readObject();
    }
    org.bouncycastle.pkcs.PKCS10CertificationRequest req = (org.bouncycastle.pkcs.PKCS10CertificationRequest) o;
    PublicKey pub = new JcaPEMKeyConverter().setProvider(BC).getPublicKey(req.getSubjectPublicKeyInfo());
    boolean valid = req.isSignatureValid(
        new org.bouncycastle.operator.jcajce.JcaContentVerifierProviderBuilder().setProvider(BC).build(pub));
    List<String> dns = new ArrayList<>();
    for (org.bouncycastle.asn1.pkcs.Attribute a : req.getAttributes(PKCSObjectIdentifiers.pkcs_9_at_extensionRequest)) {
      org.bouncycastle.asn1.x509.Extensions ext = org.bouncycastle.asn1.x509.Extensions.getInstance(a.getAttrValues().getObjectAt(0));
      org.bouncycastle.asn1.x509.GeneralNames names =
          org.bouncycastle.asn1.x509.GeneralNames.fromExtensions(ext, org.bouncycastle.asn1.x509.Extension.subjectAlternativeName);
      if (names == null) continue;
      for (org.bouncycastle.asn1.x509.GeneralName n : names.getNames()) {
        if (n.getTagNo() == org.bouncycastle.asn1.x509.GeneralName.dNSName) dns.add(str(n.getName().toString()));
      }
    }
    String point = point(pub);  // {"point": ...}
    return "{\"valid\":" + valid + ",\"subject\":" + asciiStr(req.getSubject().toString()) + ","
        + point.substring(1, point.length() - 1) + ",\"dns\":[" + String.join(",", dns) + "]}";
  }

  // bc-write-csr OUT CURVE D-HEX: Bouncy Castle's request of the key, PEM,
  // signed with SM3withSM2 (SHA256withECDSA off the SM2 curve).
  static String bcWriteCsr(String out, String curve, BigInteger d) throws Exception {
    ECNamedCurveParameterSpec spec = ECNamedCurveTable.getParameterSpec(curve);
    KeyFactory kf = KeyFactory.getInstance("EC", BC);
    PrivateKey priv = kf.generatePrivate(new org.bouncycastle.jce.spec.ECPrivateKeySpec(d, spec));
    PublicKey pub = kf.generatePublic(new org.bouncycastle.jce.spec.ECPublicKeySpec(spec.getG().multiply(d).normalize(), spec));
    String sigAlg = curve.equals("sm2p256v1") ? "SM3withSM2" : "SHA256withECDSA";
    ContentSigner signer = new JcaContentSignerBuilder(sigAlg).setProvider(BC).build(priv);
    org.bouncycastle.pkcs.PKCS10CertificationRequest req =
        new org.bouncycastle.pkcs.jcajce.JcaPKCS10CertificationRequestBuilder(
            new X500Name("CN=bouncy castle \u8bf7\u6c42,O=\u67d0\u516c\u53f8,C=CN"), pub).build(signer);
    pem(Paths.get(out), req);
    return "{\"wrote\":" + str(out) + "}";
  }

  // ---- writers

  // bc-write DIR CURVE D-HEX PASSWORD: Bouncy Castle's own files of one key:
  // a self-signed certificate (SHA256withECDSA, or SM3withSM2 on the SM2
  // curve, whose signer uses the default identifier), the key as plain
  // PKCS#8, as SEC 1 (PEM EC PRIVATE KEY), as PKCS#8 under
  // pbeWithSHAAnd3-KeyTripleDES-CBC, its SubjectPublicKeyInfo, and a PKCS#12
  // file of Bouncy Castle's KeyStore.
  static String bcWrite(String dir, String curve, BigInteger d, String password) throws Exception {
    ECNamedCurveParameterSpec spec = ECNamedCurveTable.getParameterSpec(curve);
    KeyFactory kf = KeyFactory.getInstance("EC", BC);
    PrivateKey priv = kf.generatePrivate(new org.bouncycastle.jce.spec.ECPrivateKeySpec(d, spec));
    PublicKey pub = kf.generatePublic(new org.bouncycastle.jce.spec.ECPublicKeySpec(spec.getG().multiply(d).normalize(), spec));
    String sigAlg = curve.equals("sm2p256v1") ? "SM3withSM2" : "SHA256withECDSA";
    X500Name name = new X500Name("CN=bouncy castle " + curve);
    long now = System.currentTimeMillis();
    ContentSigner signer = new JcaContentSignerBuilder(sigAlg).setProvider(BC).build(priv);
    X509CertificateHolder holder = new JcaX509v3CertificateBuilder(name, BigInteger.valueOf(now), new Date(now - 86400000L),
        new Date(now + 3650L * 86400000L), name, pub).build(signer);
    X509Certificate cert = new JcaX509CertificateConverter().setProvider(BC).getCertificate(holder);

    Path base = Paths.get(dir);
    pem(base.resolve("bc-cert.pem"), cert);
    Files.write(base.resolve("bc-key.der"), priv.getEncoded());
    Files.write(base.resolve("bc-pubkey.der"), pub.getEncoded());
    pem(base.resolve("bc-sec1.pem"), new KeyPair(pub, priv));
    PKCS8EncryptedPrivateKeyInfo sealed = new PKCS8EncryptedPrivateKeyInfoBuilder(PrivateKeyInfo.getInstance(priv.getEncoded()))
        .build(new JcePKCSPBEOutputEncryptorBuilder(PKCSObjectIdentifiers.pbeWithSHAAnd3_KeyTripleDES_CBC)
                   .setProvider(BC).setIterationCount(2048).build(password.toCharArray()));
    pem(base.resolve("bc-key-3des.pem"), sealed);
    KeyStore ks = KeyStore.getInstance("PKCS12", BC);
    ks.load(null, null);
    ks.setKeyEntry("bouncy castle", priv, password.toCharArray(), new java.security.cert.Certificate[] {cert});
    try (OutputStream out = Files.newOutputStream(base.resolve("bc.p12"))) {
      ks.store(out, password.toCharArray());
    }
    return "{\"wrote\":" + str(dir) + "," + certList(List.of(cert)) + "}";
  }

  // jdk-write-p7b IN-PEM OUT: the certificates of IN as a CertPath (SUN) in
  // its PKCS#7 encoding; the answer lists them as Java reads them back.
  static String jdkWriteP7b(String in, String out) throws Exception {
    CertificateFactory cf = CertificateFactory.getInstance("X.509", "SUN");
    List<java.security.cert.Certificate> certs = new ArrayList<>(cf.generateCertificates(file(in)));
    byte[] encoded = cf.generateCertPath(certs).getEncoded("PKCS7");
    Files.write(Paths.get(out), encoded);
    return "{\"wrote\":" + str(out) + "," + certList(cf.generateCertificates(new ByteArrayInputStream(encoded))) + "}";
  }

  // bc-write-p7b IN-PEM OUT: the certificates of IN in a certs-only CMS
  // SignedData; the answer lists them as Bouncy Castle reads them back.
  static String bcWriteP7b(String in, String out) throws Exception {
    Collection<? extends java.security.cert.Certificate> certs =
        CertificateFactory.getInstance("X.509", BC).generateCertificates(file(in));
    CMSSignedDataGenerator gen = new CMSSignedDataGenerator();
    gen.addCertificates(new JcaCertStore(certs));
    byte[] encoded = gen.generate(new CMSAbsentContent()).getEncoded();
    Files.write(Paths.get(out), encoded);
    List<java.security.cert.Certificate> back = new ArrayList<>();
    JcaX509CertificateConverter converter = new JcaX509CertificateConverter().setProvider(BC);
    for (X509CertificateHolder h : new CMSSignedData(encoded).getCertificates().getMatches(null)) {
      back.add(converter.getCertificate(h));
    }
    return "{\"wrote\":" + str(out) + "," + certList(back) + "}";
  }

  // jdk-write-pkcs8-encrypted IN-PKCS8-DER OUT PASSWORD: the key sealed with
  // Java's PBEWithHmacSHA256AndAES_256 (PBES2), the parameters as Java encodes them.
  static String jdkWritePkcs8(String in, String out, String password) throws Exception {
    byte[] plain = read(in);
    String name = "PBEWithHmacSHA256AndAES_256";
    SecretKey key = SecretKeyFactory.getInstance(name, "SunJCE").generateSecret(new PBEKeySpec(password.toCharArray()));
    byte[] salt = new byte[16];
    new SecureRandom().nextBytes(salt);
    byte[] iv = new byte[16];
    new SecureRandom().nextBytes(iv);
    Cipher cipher = Cipher.getInstance(name, "SunJCE");
    cipher.init(Cipher.ENCRYPT_MODE, key, new javax.crypto.spec.PBEParameterSpec(salt, 2048, new javax.crypto.spec.IvParameterSpec(iv)));
    // EncryptedPrivateKeyInfo(AlgorithmParameters, ...) of Java 17 knows no
    // name for PBES2 parameters; the structure around them is built here.
    org.bouncycastle.asn1.x509.AlgorithmIdentifier algorithm = new org.bouncycastle.asn1.x509.AlgorithmIdentifier(
        PKCSObjectIdentifiers.id_PBES2, org.bouncycastle.asn1.ASN1Primitive.fromByteArray(cipher.getParameters().getEncoded()));
    byte[] sealed = cipher.doFinal(plain);
    Files.write(Paths.get(out), new org.bouncycastle.asn1.pkcs.EncryptedPrivateKeyInfo(algorithm, sealed).getEncoded());
    return "{\"wrote\":" + str(out) + "}";
  }

  // ---- answers

  static String keys(PrivateKey k) throws Exception {
    return "{\"keys\":[" + keyObject(k) + "]}";
  }

  static String keyObject(PrivateKey k) throws Exception {
    if (!(k instanceof ECPrivateKey ec)) throw new Exception("not an EC key: " + k.getAlgorithm());
    java.security.spec.ECParameterSpec p = ec.getParams();
    int size = (p.getCurve().getField().getFieldSize() + 7) / 8;
    return "{\"d\":" + str(hex(ec.getS(), size)) + ",\"point\":" + str(pointOf(ec, size)) + "}";
  }

  // The public point of a private key, computed by the peer on the curve it
  // took from the file.
  static String pointOf(ECPrivateKey k, int size) throws Exception {
    org.bouncycastle.jce.spec.ECParameterSpec bc =
        org.bouncycastle.jcajce.provider.asymmetric.util.EC5Util.convertSpec(k.getParams());
    org.bouncycastle.math.ec.ECPoint q = bc.getG().multiply(k.getS()).normalize();
    return "04" + hex(q.getAffineXCoord().toBigInteger(), size) + hex(q.getAffineYCoord().toBigInteger(), size);
  }

  static String point(PublicKey k) throws Exception {
    if (!(k instanceof ECPublicKey ec)) throw new Exception("not an EC key: " + k.getAlgorithm());
    int size = (ec.getParams().getCurve().getField().getFieldSize() + 7) / 8;
    return "{\"point\":" + str("04" + hex(ec.getW().getAffineX(), size) + hex(ec.getW().getAffineY(), size)) + "}";
  }

  static String certs(Collection<? extends java.security.cert.Certificate> cs) throws Exception {
    return "{" + certList(cs) + "}";
  }

  static String certList(Collection<? extends java.security.cert.Certificate> cs) throws Exception {
    List<String> out = new ArrayList<>();
    for (java.security.cert.Certificate c : cs) {
      out.add(str(hex(new BigInteger(1, MessageDigest.getInstance("SHA-256").digest(c.getEncoded())), 32)));
    }
    return "\"certs\":[" + String.join(",", out) + "]";
  }

  // ---- helpers

  static InputStream file(String path) throws IOException {
    return new BufferedInputStream(Files.newInputStream(Paths.get(path)));
  }

  static byte[] read(String path) throws IOException {
    return Files.readAllBytes(Paths.get(path));
  }

  static byte[] pemBody(String path) throws IOException {
    String text = new String(read(path), StandardCharsets.US_ASCII);
    StringBuilder b64 = new StringBuilder();
    for (String line : text.split("\n")) {
      if (!line.startsWith("-----")) b64.append(line.trim());
    }
    return Base64.getDecoder().decode(b64.toString());
  }

  static void pem(Path path, Object o) throws IOException {
    try (JcaPEMWriter w = new JcaPEMWriter(new OutputStreamWriter(Files.newOutputStream(path), StandardCharsets.US_ASCII))) {
      w.writeObject(o);
    }
  }

  // A JSON string in ASCII alone: whatever the platform's encoding of standard
  // output, a Chinese name reaches the check as it is.
  static String asciiStr(String s) {
    StringBuilder b = new StringBuilder();
    for (char c : str(s).toCharArray()) {
      if (c > 0x7e) b.append(String.format("\\u%04x", (int) c));
      else b.append(c);
    }
    return b.toString();
  }

  static String hex(BigInteger v, int size) {
    String h = v.toString(16);
    while (h.length() < 2 * size) h = "0" + h;
    return h;
  }

  static String str(String s) {
    StringBuilder b = new StringBuilder("\"");
    for (char c : (s == null ? "null" : s).toCharArray()) {
      if (c == '"' || c == '\\') b.append('\\').append(c);
      else if (c < 0x20) b.append(String.format("\\u%04x", (int) c));
      else b.append(c);
    }
    return b.append('"').toString();
  }
}
