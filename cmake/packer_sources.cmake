# The packer's sources, listed once for every build that makes it: the host
# build (library, main and tests), the release and fuzzing builds, and the
# Windows packer's cross build. Paths are relative to the source root; set
# CORVANEL_ROOT before including this file.
#
# The folders are floors: a file includes its own folder and the floors
# below it, never one above (core/layering_test.cpp holds the rule):
#   cli -> commands -> inspect, msi -> settings, signing
#       -> resources, image, jar -> base
set(PACKER_LIBRARY_SOURCES
  base/description.cpp base/file_io.cpp base/interrupts.cpp base/windows1252.cpp
  jar/jar_check.cpp jar/jar_manifest.cpp
  image/image_safety.cpp image/launcher_image.cpp image/pe_checksum.cpp image/pe_image.cpp
  resources/ico_file.cpp resources/manifest.cpp resources/resource_reader.cpp
  resources/resource_tree.cpp resources/splash_image.cpp resources/stb_png.cpp
  resources/version_resource.cpp
  settings/config_values.cpp settings/input_files.cpp settings/instance_name.cpp
  settings/pack_config.cpp settings/packer_keys.cpp settings/version_window.cpp
  signing/sign_key_uri.cpp signing/sign_program.cpp signing/secret.cpp signing/sign_table.cpp
  signing/sign_tools.cpp
  inspect/launcher_checks.cpp inspect/launcher_file.cpp inspect/resource_kinds.cpp
  inspect/runtime_folder.cpp
  msi/msi_ids.cpp msi/msi_links.cpp msi/msi_payload.cpp msi/msi_service.cpp msi/msi_settings.cpp
  msi/msi_source.cpp msi/msi_summary.cpp msi/msi_table_reader.cpp msi/msi_tools.cpp
  msi/windows_name.cpp msi/winget_manifest.cpp msi/winget_settings.cpp msi/wixl_text.cpp
  commands/check_command.cpp commands/msi_command.cpp commands/show_command.cpp
  commands/sign_command.cpp commands/version_warnings.cpp commands/wrap_command.cpp)
# XML is read with Expat on Linux and with the system's XmlLite on Windows.
set(PACKER_EXPAT_SOURCES resources/xml_reader_expat.cpp)
set(PACKER_XMLLITE_SOURCES resources/xml_reader_xmllite.cpp)
# The command line (CLI11 is used here alone).
set(PACKER_CLI_SOURCES cli/main.cpp cli/verbs.cpp cli/sign_options.cpp
  cli/wrap_verb.cpp cli/show_verb.cpp cli/check_verb.cpp cli/sign_verb.cpp cli/msi_verb.cpp)
set(PACKER_TEST_SOURCES
  cli/verbs_test.cpp
  base/output_file_test.cpp
  jar/jar_check_test.cpp jar/java_corpus_test.cpp
  image/image_safety_test.cpp image/packer_smoke_test.cpp image/pe_checksum_test.cpp image/pe_image_test.cpp
  resources/image_files_test.cpp resources/resource_tree_test.cpp
  settings/config_values_test.cpp settings/entry_table_test.cpp settings/instance_name_test.cpp settings/version_window_test.cpp
  inspect/manifest_version_test.cpp
  inspect/runtime_folder_test.cpp
  msi/msi_input_test.cpp msi/msi_test.cpp msi/windows_name_test.cpp msi/msi_verify_test.cpp
  msi/msi_service_test.cpp msi/msi_summary_test.cpp msi/msi_links_test.cpp
  msi/winget_manifest_test.cpp
  commands/bounded_input_test.cpp commands/check_command_test.cpp commands/fuzz_regression_test.cpp
  commands/child_start_test.cpp commands/interrupt_test.cpp commands/version_warnings_test.cpp
  commands/show_command_test.cpp commands/sign_command_test.cpp commands/sign_token_test.cpp commands/sign_program_test.cpp
  commands/sign_detached_test.cpp commands/sign_verify_test.cpp
  signing/sign_key_uri_test.cpp signing/sign_program_test.cpp
  commands/splash_scales_test.cpp commands/standard_tools_test.cpp commands/wrap_test.cpp)

foreach(list PACKER_LIBRARY_SOURCES PACKER_EXPAT_SOURCES PACKER_XMLLITE_SOURCES
        PACKER_CLI_SOURCES PACKER_TEST_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CORVANEL_ROOT}/packer/)
endforeach()
