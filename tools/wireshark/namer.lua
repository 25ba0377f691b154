-- namer.lua: Wireshark dissector for the device name service, the "ZYLR"
-- datagrams on UDP ports 1069 and 51069.
--
-- It decodes the header (magic, version, flag bits, command, status,
-- payload length) and every record of the payload, the value per record
-- type, and raises expert info for what a device would drop or misread:
-- a payload length that does not fit the datagram, a record that runs past
-- the payload, unknown flag bits, varints cut short or longer than five
-- bytes, values of the wrong size for their type and fields that run past
-- their record.  Credentials are shown scrambled, as they travel; this
-- dissector never descrambles them.
--
-- Datagram (varints: 7 bits a byte, lowest group first, 0x80 set in every
-- byte but the last, at most 5 bytes):
--
--   +--------+---------+---------------+------------------------------+
--   | offset | size    | field         | content                      |
--   +--------+---------+---------------+------------------------------+
--   | 0      | 4       | magic         | "ZYLR"                       |
--   | 4      | 1       | version       | 4                            |
--   | 5      | 1       | flags         | 80 response, 40 broadcast    |
--   |        |         |               | reply, 20 support query,     |
--   |        |         |               | 1F unknown                   |
--   | 6      | 1 to 5  | command       | varint                       |
--   | ...    | 1 to 5  | status        | varint                       |
--   | ...    | 1 to 5  | payloadLength | varint                       |
--   | ...    | payload | records       | type (1 byte), length        |
--   |        |         |               | (varint), value              |
--   +--------+---------+---------------+------------------------------+
--
-- Inside values, addresses are 4-byte little-endian numbers (192.168.1.10
-- travels as 0A 01 A8 C0), texts carry a varint length before their bytes
-- where a record holds more than one field, and the hardware address is
-- six bytes, most significant first.
--
-- Runs on Lua 5.1 to 5.4 as Wireshark embeds them: it uses arithmetic, not
-- bit operators.  Install and use: see README.md beside this file.

local PORTS = { 1069, 51069 }
local HEADER_MINIMUM = 8       -- a device drops shorter datagrams
local VERSION = 4
local CREDENTIAL_LIMIT = 64    -- a device refuses scrambled texts this long
local LABEL_LIMIT = 48         -- characters of a text shown in a summary

local namer = Proto("namer", "Namer device name service")

---------------------------------------------------------------------------
-- Names

local COMMAND_NAMES = {
    [0] = "Ping", [1] = "Hello", [2] = "Query", [3] = "BootUp",
    [4] = "SetNetworkSettings", [5] = "SetNetworkSettingsNotify",
    [7] = "HostStatus", [9] = "HostAction", [10] = "GetRecords",
    [11] = "BootAction",
}
local FIRST_USER_COMMAND = 64
local FIRST_NEGATIVE_COMMAND = 2147483648  -- a device reads commands as signed

local STATUS_NAMES = {
    [0] = "StatusOk", [2] = "StatusNotSupported",
    [3] = "StatusUserNameTooLong", [4] = "StatusPasswordTooLong",
    [5] = "StatusNoCredentials", [6] = "StatusMissingRecord",
    [7] = "StatusInvalidAddress", [8] = "StatusBootOnly",
    [9] = "StatusUnknownRecord",
}

local RECORD = {
    KnownDevices = 1, Credentials = 2, DeviceType = 32, HardwareAddress = 33,
    Name = 34, Address = 35, NetworkSettings = 36, DeviceText37 = 37,
    DeviceText38 = 38, DeviceText39 = 39, DeviceText40 = 40, ServiceList = 43,
}
local RECORD_NAMES = {}
for name, type in pairs(RECORD) do
    RECORD_NAMES[type] = name
end

local function command_name(command)
    if COMMAND_NAMES[command] then
        return COMMAND_NAMES[command]
    end
    if command >= FIRST_USER_COMMAND and command < FIRST_NEGATIVE_COMMAND then
        return "UserCommand"
    end
    return "Unassigned"
end

-- A status that no name covers comes from the device's host.
local function status_name(status)
    return STATUS_NAMES[status] or string.format("status %d from the host", status)
end

-- "1 record", "2 records".
local function counted(count, noun)
    return string.format("%d %s%s", count, noun, count == 1 and "" or "s")
end

local function record_name(type)
    return RECORD_NAMES[type] or "Unassigned"
end

---------------------------------------------------------------------------
-- Fields and expert info

local pf = {
    magic = ProtoField.string("namer.magic", "Magic"),
    version = ProtoField.uint8("namer.version", "Version"),
    flags = ProtoField.uint8("namer.flags", "Flags", base.HEX),
    flags_response = ProtoField.bool("namer.flags.response", "Response", 8, nil, 0x80),
    flags_broadcast_reply = ProtoField.bool("namer.flags.broadcast_reply", "Broadcast reply", 8, nil, 0x40),
    flags_support_query = ProtoField.bool("namer.flags.support_query", "Support query", 8, nil, 0x20),
    flags_unknown = ProtoField.uint8("namer.flags.unknown", "Unknown bits", base.HEX, nil, 0x1F),
    command = ProtoField.uint32("namer.command", "Command", base.DEC, COMMAND_NAMES),
    status = ProtoField.uint32("namer.status", "Status", base.DEC, STATUS_NAMES),
    length = ProtoField.uint32("namer.length", "Payload length"),
    trailing = ProtoField.bytes("namer.trailing", "Bytes after the payload"),

    record = ProtoField.none("namer.record", "Record"),
    record_type = ProtoField.uint8("namer.record.type", "Type", base.DEC, RECORD_NAMES),
    record_length = ProtoField.uint32("namer.record.length", "Length"),
    record_value = ProtoField.bytes("namer.record.value", "Value"),

    hwaddr = ProtoField.ether("namer.hwaddr", "Hardware address"),
    ipv4 = ProtoField.ipv4("namer.ipv4", "Address"),
    text = ProtoField.string("namer.text", "Text"),
    device_type = ProtoField.uint8("namer.devicetype.type", "Device type"),
    device_subtype = ProtoField.uint8("namer.devicetype.subtype", "Device subtype"),

    settings_auto = ProtoField.bool("namer.settings.auto", "Automatic address", 8, nil, 0x01),
    settings_netmask = ProtoField.ipv4("namer.settings.netmask", "Netmask"),
    settings_gateway = ProtoField.ipv4("namer.settings.gateway", "Gateway"),
    settings_extra = ProtoField.ipv4("namer.settings.extra", "Extra address"),
    settings_text = ProtoField.string("namer.settings.text", "Settings text"),

    known = ProtoField.none("namer.known", "Known device"),
    known_address = ProtoField.ipv4("namer.known.address", "Address"),
    known_name = ProtoField.string("namer.known.name", "Name"),

    service = ProtoField.none("namer.service", "Service"),
    service_name = ProtoField.string("namer.service.name", "Name"),
    service_port = ProtoField.uint16("namer.service.port", "Value"),

    credentials_user = ProtoField.string("namer.credentials.user", "User name (scrambled)"),
    credentials_password = ProtoField.string("namer.credentials.password", "Password (scrambled)"),
}
local field_list = {}
for _, field in pairs(pf) do
    field_list[#field_list + 1] = field
end
namer.fields = field_list

local MALFORMED, PROTOCOL = expert.group.MALFORMED, expert.group.PROTOCOL
local WARN, NOTE = expert.severity.WARN, expert.severity.NOTE
local ef = {
    short = ProtoExpert.new("namer.expert.short",
        "Datagram shorter than 8 bytes: a device drops it", MALFORMED, WARN),
    version = ProtoExpert.new("namer.expert.version",
        "Unknown version: a device drops the datagram", PROTOCOL, WARN),
    flags = ProtoExpert.new("namer.expert.flags",
        "Unknown flag bits: a device ignores the datagram", PROTOCOL, WARN),
    length = ProtoExpert.new("namer.expert.length",
        "Payload length exceeds the datagram: a device drops it", MALFORMED, WARN),
    trailing = ProtoExpert.new("namer.expert.trailing",
        "Bytes after the payload (a device ignores them)", PROTOCOL, NOTE),
    varint_truncated = ProtoExpert.new("namer.expert.varint_truncated",
        "Varint cut short: it reads as 0", MALFORMED, WARN),
    varint_overlong = ProtoExpert.new("namer.expert.varint_overlong",
        "Fifth varint byte still has 0x80 set: the varint ends there all the same",
        MALFORMED, WARN),
    record_overrun = ProtoExpert.new("namer.expert.record_overrun",
        "Record runs past the payload", MALFORMED, WARN),
    value_size = ProtoExpert.new("namer.expert.value_size",
        "Record value has the wrong size for its type", MALFORMED, WARN),
    field_overrun = ProtoExpert.new("namer.expert.field_overrun",
        "Field runs past the end of its record", MALFORMED, WARN),
    credentials_too_long = ProtoExpert.new("namer.expert.credentials_too_long",
        "Scrambled text of 64 bytes or more: a device refuses it", PROTOCOL, WARN),
}
namer.experts = { ef.short, ef.version, ef.flags, ef.length, ef.trailing,
    ef.varint_truncated, ef.varint_overlong, ef.record_overrun, ef.value_size,
    ef.field_overrun, ef.credentials_too_long }

---------------------------------------------------------------------------
-- Bounded readers: every read stays below `finish`, the end of the
-- enclosing header, payload or record value.

-- The varint at `offset` as a device reads it: its value, the bytes it
-- takes, and "truncated" when the bytes end inside it (the value is then 0
-- and it takes every byte left) or "overlong" when its fifth byte still
-- has 0x80 set (only that byte's low four bits count).
local function read_varint(tvb, offset, finish)
    local value, scale = 0, 1
    for index = 0, 4 do
        if offset + index >= finish then
            return 0, finish - offset, "truncated"
        end
        local byte = tvb(offset + index, 1):uint()
        local group = byte % 128
        if index == 4 then
            group = group % 16
        end
        value = value + group * scale
        if byte < 128 then
            return value, index + 1, nil
        end
        scale = scale * 128
    end
    return value, 5, "overlong"
end

-- Adds a varint field; `label`, when given, makes the item's text from the
-- value.  Returns the value, the offset after it, the item and the problem.
local function add_varint(tree, field, tvb, offset, finish, label)
    local value, size, problem = read_varint(tvb, offset, finish)
    local range = tvb(offset, size)
    local item
    if label then
        item = tree:add(field, range, value, label(value))
    else
        item = tree:add(field, range, value)
    end
    if problem == "truncated" then
        item:add_proto_expert_info(ef.varint_truncated)
    elseif problem == "overlong" then
        item:add_proto_expert_info(ef.varint_overlong)
    end
    return value, offset + size, item, problem
end

-- The bytes of `range` as a quoted, printable summary: bytes outside
-- printable ASCII become \xNN, and a long text is cut.
local function quoted(range)
    local raw = range:len() > 0 and range:raw() or ""
    local shown = raw:sub(1, LABEL_LIMIT):gsub("[^\32-\126]", function(c)
        return string.format("\\x%02x", c:byte())
    end)
    if #raw > LABEL_LIMIT then
        shown = shown .. "..."
    end
    return '"' .. shown .. '"'
end

-- Adds the length-prefixed text at `offset`; the item covers the text's
-- bytes.  Returns the offset after the text (nil when the text runs past
-- `finish`: what is there is shown, with a warning), the text's range and
-- the item.
local function add_string(tree, field, tvb, offset, finish)
    local length, size, problem = read_varint(tvb, offset, finish)
    local start = offset + size
    if problem == "truncated" then
        local item = tree:add(field, tvb(offset, size), "")
        item:add_proto_expert_info(ef.varint_truncated, "Text length cut short by the end of its record")
        return nil, tvb(start, 0), item
    end
    if length > finish - start then
        local range = tvb(start, finish - start)
        local item = tree:add(field, range)
        item:add_proto_expert_info(ef.field_overrun, string.format(
            "Text of %s runs past the end of its record (%s left)",
            counted(length, "byte"), counted(finish - start, "byte")))
        return nil, range, item
    end
    local range = tvb(start, length)
    local item = tree:add(field, range)
    if problem == "overlong" then
        item:add_proto_expert_info(ef.varint_overlong)
    end
    return start + length, range, item
end

-- Shows the bytes that are left of a fixed-size field that runs past its
-- record, under the field's `label`.
local function add_cut_field(tree, label, tvb, offset, finish, needed)
    local item = tree:add(tvb(offset, finish - offset),
        string.format("%s: cut short (%d of %d bytes)", label, finish - offset, needed))
    item:add_proto_expert_info(ef.field_overrun)
end

-- The dotted form of the little-endian IPv4 address in `range`.
local function dotted(range)
    return string.format("%d.%d.%d.%d", range(3, 1):uint(), range(2, 1):uint(),
        range(1, 1):uint(), range(0, 1):uint())
end

-- The colon form of the hardware address in `range`, without the name
-- resolution that Wireshark may apply to the field.
local function colon_hex(range)
    local parts = {}
    for index = 0, range:len() - 1 do
        parts[#parts + 1] = string.format("%02x", range(index, 1):uint())
    end
    return table.concat(parts, ":")
end

-- Adds a little-endian IPv4 address at `offset`.  Returns the offset after
-- it and the address in dotted form, or nil when fewer than 4 bytes are
-- left.
local function add_ipv4(tree, field, label, tvb, offset, finish)
    if finish - offset < 4 then
        add_cut_field(tree, label, tvb, offset, finish, 4)
        return nil
    end
    local range = tvb(offset, 4)
    tree:add_le(field, range)
    return offset + 4, dotted(range)
end

-- Marks a value whose size does not fit its type and shows its bytes.
local function add_wrong_size(tree, tvb, offset, finish, expected)
    local item = tree:add(pf.record_value, tvb(offset, finish - offset))
    item:add_proto_expert_info(ef.value_size, string.format(
        "Value of %s where the type needs %s", counted(finish - offset, "byte"), expected))
    return "wrong size"
end

---------------------------------------------------------------------------
-- Record values.  Each decoder adds the fields of one value that lies in
-- [offset, finish) and returns a short summary for the record's line.

local function dissect_known_devices(tree, tvb, offset, finish)
    local count = 0
    while offset < finish do
        local entry = tree:add(pf.known, tvb(offset, finish - offset))
        local entry_start = offset
        local address
        offset, address = add_ipv4(entry, pf.known_address, "Address", tvb, offset, finish)
        local name
        if offset then
            offset, name = add_string(entry, pf.known_name, tvb, offset, finish)
        end
        if not offset then
            entry:set_text("Known device: cut short")
            return string.format("%d entries, then a cut-short one", count)
        end
        entry:set_len(offset - entry_start)
        entry:set_text(string.format("Known device: %s %s", address, quoted(name)))
        count = count + 1
    end
    return count == 1 and "1 entry" or string.format("%d entries", count)
end

-- A device checks the length of each text as it travels, scrambled.
local function check_credential_length(range, item)
    if range:len() >= CREDENTIAL_LIMIT then
        item:add_proto_expert_info(ef.credentials_too_long)
    end
end

local function dissect_credentials(tree, tvb, offset, finish)
    local user, item
    offset, user, item = add_string(tree, pf.credentials_user, tvb, offset, finish)
    check_credential_length(user, item)
    if offset then
        local password
        offset, password, item = add_string(tree, pf.credentials_password, tvb, offset, finish)
        check_credential_length(password, item)
    end
    if not offset then
        return "cut short"
    end
    return string.format("user %s (scrambled)", quoted(user))
end

local function dissect_device_type(tree, tvb, offset, finish)
    if finish - offset ~= 2 then
        return add_wrong_size(tree, tvb, offset, finish, "2 bytes")
    end
    tree:add(pf.device_type, tvb(offset, 1))
    tree:add(pf.device_subtype, tvb(offset + 1, 1))
    return string.format("type %d, subtype %d", tvb(offset, 1):uint(), tvb(offset + 1, 1):uint())
end

local function dissect_hardware_address(tree, tvb, offset, finish)
    if finish - offset ~= 6 then
        return add_wrong_size(tree, tvb, offset, finish, "6 bytes")
    end
    local range = tvb(offset, 6)
    tree:add(pf.hwaddr, range)
    return colon_hex(range)
end

local function dissect_text(tree, tvb, offset, finish)
    local range = tvb(offset, finish - offset)
    tree:add(pf.text, range)
    return quoted(range)
end

local function dissect_address(tree, tvb, offset, finish)
    if finish - offset ~= 4 then
        return add_wrong_size(tree, tvb, offset, finish, "4 bytes")
    end
    local _, address = add_ipv4(tree, pf.ipv4, "Address", tvb, offset, finish)
    return address
end

local function dissect_network_settings(tree, tvb, offset, finish)
    local automatic = tvb(offset, 1):uint() % 2 == 1
    tree:add(pf.settings_auto, tvb(offset, 1))
    offset = offset + 1
    local netmask, gateway
    offset, netmask = add_ipv4(tree, pf.settings_netmask, "Netmask", tvb, offset, finish)
    if offset then
        offset, gateway = add_ipv4(tree, pf.settings_gateway, "Gateway", tvb, offset, finish)
    end
    if offset then
        offset = add_ipv4(tree, pf.settings_extra, "Extra address", tvb, offset, finish)
    end
    if offset then
        offset = add_string(tree, pf.settings_text, tvb, offset, finish)
    end
    if not offset then
        return "cut short"
    end
    if automatic then
        return "automatic address"
    end
    return string.format("netmask %s, gateway %s", netmask, gateway)
end

local function dissect_service_list(tree, tvb, offset, finish)
    local count = 0
    while offset < finish do
        local entry = tree:add(pf.service, tvb(offset, finish - offset))
        local entry_start = offset
        local name
        offset, name = add_string(entry, pf.service_name, tvb, offset, finish)
        if offset and finish - offset < 2 then
            add_cut_field(entry, "Value", tvb, offset, finish, 2)
            offset = nil
        end
        if not offset then
            entry:set_text("Service: cut short")
            return string.format("%d services, then a cut-short one", count)
        end
        local value = tvb(offset, 2)
        entry:add_le(pf.service_port, value)
        offset = offset + 2
        entry:set_len(offset - entry_start)
        entry:set_text(string.format("Service: %s = %d", quoted(name), value:le_uint()))
        count = count + 1
    end
    return counted(count, "service")
end

local function dissect_raw(tree, tvb, offset, finish)
    tree:add(pf.record_value, tvb(offset, finish - offset))
    return nil
end

local VALUE_DISSECTORS = {
    [RECORD.KnownDevices] = dissect_known_devices,
    [RECORD.Credentials] = dissect_credentials,
    [RECORD.DeviceType] = dissect_device_type,
    [RECORD.HardwareAddress] = dissect_hardware_address,
    [RECORD.Name] = dissect_text,
    [RECORD.Address] = dissect_address,
    [RECORD.NetworkSettings] = dissect_network_settings,
    [RECORD.DeviceText37] = dissect_text,
    [RECORD.DeviceText38] = dissect_text,
    [RECORD.DeviceText39] = dissect_text,
    [RECORD.DeviceText40] = dissect_text,
    [RECORD.ServiceList] = dissect_service_list,
}

---------------------------------------------------------------------------
-- Header and record list

-- Adds the records in [offset, finish) and returns how many there are.
-- A record that runs past `finish` ends the list, as it does on a device.
local function dissect_records(root, tvb, offset, finish)
    local count = 0
    while offset < finish do
        local start = offset
        local type = tvb(offset, 1):uint()
        local record = root:add(pf.record, tvb(offset, 1))
        record:add(pf.record_type, tvb(offset, 1), type,
            string.format("Type: %s (%d)", record_name(type), type))
        local length, value_start, length_item, problem =
            add_varint(record, pf.record_length, tvb, offset + 1, finish)
        local value_end = value_start + length
        local summary
        if problem == "truncated" then
            value_end = finish
            summary = "length cut short"
        elseif value_end > finish then
            length_item:add_proto_expert_info(ef.record_overrun, string.format(
                "Record of %s runs past the payload (%s left)",
                counted(length, "byte"), counted(finish - value_start, "byte")))
            value_end = finish
            if value_end > value_start then
                dissect_raw(record, tvb, value_start, value_end)
            end
            summary = "runs past the payload"
        elseif length == 0 then
            -- Requests for records (command 10) carry types without values.
            summary = "empty"
        else
            local dissect_value = VALUE_DISSECTORS[type] or dissect_raw
            summary = dissect_value(record, tvb, value_start, value_end)
        end
        record:set_len(value_end - start)
        record:set_text(string.format("Record %s (%d), %s%s", record_name(type), type,
            counted(length, "byte"), summary and (": " .. summary) or ""))
        count = count + 1
        if value_end ~= value_start + length then
            break
        end
        offset = value_end
    end
    return count
end

local function dissect_flags(root, tvb)
    local range = tvb(5, 1)
    local flags = range:uint()
    local item = root:add(pf.flags, range)
    item:add(pf.flags_response, range)
    item:add(pf.flags_broadcast_reply, range)
    item:add(pf.flags_support_query, range)
    item:add(pf.flags_unknown, range)
    local names = {}
    for _, bit in ipairs({ { 128, "Response" }, { 64, "Broadcast reply" }, { 32, "Support query" } }) do
        if math.floor(flags / bit[1]) % 2 == 1 then
            names[#names + 1] = bit[2]
        end
    end
    if flags % 32 ~= 0 then
        names[#names + 1] = "Unknown"
        item:add_proto_expert_info(ef.flags, string.format(
            "Unknown flag bits 0x%02x: a device ignores the datagram", flags % 32))
    end
    if #names > 0 then
        item:append_text(" (" .. table.concat(names, ", ") .. ")")
    end
    return flags
end

-- The Info column: command, request or response, status, record count.
local function summary_line(command, flags, status, records)
    local line = command_name(command)
    local response = flags >= 128
    if math.floor(flags / 32) % 2 == 1 then
        line = line .. (response and " support answer" or " support query")
    elseif response then
        line = line .. " response"
    end
    if response then
        line = line .. ", " .. status_name(status)
    end
    return line .. ", " .. counted(records, "record")
end

local previous_dissectors = {}
local udp_ports = DissectorTable.get("udp.port")

function namer.dissector(tvb, pinfo, tree)
    local size = tvb:len()
    if size < 4 or tvb(0, 4):raw() ~= "ZYLR" then
        -- Not ours: give the datagram to whoever had the port before.
        local previous = previous_dissectors[pinfo.match_uint]
        if previous then
            return previous:call(tvb, pinfo, tree)
        end
        return 0
    end
    pinfo.cols.protocol = "NAMER"
    local root = tree:add(namer, tvb())
    root:add(pf.magic, tvb(0, 4))
    if size < HEADER_MINIMUM then
        root:add_proto_expert_info(ef.short, string.format(
            "Datagram of %d bytes: a device drops datagrams shorter than %d bytes", size, HEADER_MINIMUM))
    end
    pinfo.cols.info = "Header cut short"
    if size < 5 then
        return size
    end
    local version_range = tvb(4, 1)
    local version_item = root:add(pf.version, version_range)
    if version_range:uint() ~= VERSION then
        version_item:add_proto_expert_info(ef.version)
        pinfo.cols.info = string.format("Unknown version %d", version_range:uint())
        return size
    end
    if size < 6 then
        return size
    end
    local flags = dissect_flags(root, tvb)

    local command, status, length, problem, length_item, _
    local offset = 6
    command, offset, _, problem = add_varint(root, pf.command, tvb, offset, size, function(value)
        return string.format("Command: %s (%d)", command_name(value), value)
    end)
    if problem == "truncated" then
        return size
    end
    status, offset, _, problem = add_varint(root, pf.status, tvb, offset, size, function(value)
        return string.format("Status: %s (%d)", STATUS_NAMES[value] or "from the host", value)
    end)
    if problem == "truncated" then
        return size
    end
    length, offset, length_item, problem = add_varint(root, pf.length, tvb, offset, size)
    if problem == "truncated" then
        return size
    end

    local payload_end = offset + length
    if length > size - offset then
        length_item:add_proto_expert_info(ef.length, string.format(
            "Payload length %d exceeds the %d bytes after the header: a device drops the datagram",
            length, size - offset))
        payload_end = size
    elseif payload_end < size then
        local item = root:add(pf.trailing, tvb(payload_end, size - payload_end))
        item:add_proto_expert_info(ef.trailing)
    end
    local records = dissect_records(root, tvb, offset, payload_end)

    local line = summary_line(command, flags, status, records)
    root:append_text(", " .. line)
    pinfo.cols.info = line
    return size
end

for _, port in ipairs(PORTS) do
    previous_dissectors[port] = udp_ports:get_dissector(port)
    udp_ports:add(port, namer)
end
