# Writes setup_devlink's setting file with the SHA-256 of the agent it ships.
file(SHA256 ${AGENT} digest)
file(WRITE ${SETTING} "[Agent]\nSHA256=${digest}\n")
