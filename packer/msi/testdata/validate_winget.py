# Validates winget manifests against the schemas in the folder given first
# (each manifest by its ManifestType) and prints each one read back as one
# line of JSON. Any schema error ends it with status 1 and the error.
import json
import sys

import jsonschema
import yaml

schemas = sys.argv[1]
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as file:
        text = file.read()
    document = yaml.safe_load(text)
    kind = document["ManifestType"]
    with open(f"{schemas}/manifest.{kind}.1.10.0.json", encoding="utf-8") as file:
        schema = json.load(file)
    try:
        jsonschema.Draft7Validator(schema).validate(document)
    except jsonschema.ValidationError as failure:
        sys.exit(f"{path}: {failure.message} at {list(failure.absolute_path)}")
    print(json.dumps(document, ensure_ascii=False))
