"""Output of the real namer (JSON version 2) in a lab of two devices on a
foreign subnet, kept for the client's unit tests; test_schema checks it
against the shipped schemas, so it cannot drift from what namer prints."""

DISCOVER = '{"command":"discover","devices":[{"address":"10.77.0.11","conflict":false,"dhcp":false,"duplicate":false,"extra":"0.0.0.0","gateway":"0.0.0.0","heardOn":"eth0","mac":"02:77:00:00:00:01","name":"eth0","netmask":"255.255.0.0","reachable":false,"services":[{"name":"http","port":80},{"name":"ctl","port":5001}],"settingsText":"","source":"10.77.0.11","subtype":1,"text37":"lab-model","text38":"fw-1.1","text39":"serial-1","text40":"device 1 of lab pycap","type":5}],"version":2}'
DISCOVER_NONE = '{"command":"discover","devices":[],"version":2}'
PING = '{"answered":1,"command":"ping","mac":"02:77:00:00:00:01","replies":[{"from":"10.77.0.11","seq":1,"status":"ok","statusCode":0,"timeMs":261.107345}],"sent":1,"version":2}'
PING_NONE = '{"answered":0,"command":"ping","mac":"02:77:00:00:00:99","replies":[],"sent":1,"version":2}'
GET_PARTIAL = '{"command":"get","mac":"02:77:00:00:00:01","records":[{"held":true,"name":"type","type":32,"value":"5/1"},{"held":true,"name":"text37","type":37,"value":"lab-model"},{"held":true,"name":"services","type":43,"value":[{"name":"http","port":80},{"name":"ctl","port":5001}]},{"held":false,"name":"name","type":34,"value":null}],"status":"unknown record","statusCode":9,"version":2}'
GET = '{"command":"get","mac":"02:77:00:00:00:02","records":[{"held":true,"name":"text37","type":37,"value":"lab-model"},{"held":true,"name":"services","type":43,"value":[{"name":"http","port":80},{"name":"ctl","port":5002}]}],"status":"ok","statusCode":0,"version":2}'
STATUS = '{"command":"status","mac":"02:77:00:00:00:01","status":"ok","statusCode":0,"version":2}'
ACTION = '{"command":"action","mac":"02:77:00:00:00:01","status":"ok","statusCode":0,"version":2}'
ACTION_WRONG_PASSWORD = '{"command":"action","mac":"02:77:00:00:00:01","status":"host status 10","statusCode":10,"version":2}'
SUPPORTS = '{"asked":4,"askedName":"set-ip","command":"supports","mac":"02:77:00:00:00:01","status":"ok","statusCode":0,"supported":true,"version":2}'
SET_IP_REFUSED = '{"address":null,"command":"set-ip","mac":"02:77:00:00:00:01","result":"refused","status":"no credentials","statusCode":5,"version":2}'
SET_IP_APPLIED = '{"address":"172.31.5.22","command":"set-ip","mac":"02:77:00:00:00:02","result":"applied","status":"ok","statusCode":0,"version":2}'
APPLY_DRY_RUN = """{"command":"apply","dryRun":true,"version":2,"rows":[
{"address":"10.77.0.11","changes":[],"detail":"10.77.0.11/255.255.0.0 gateway 0.0.0.0","dhcp":false,"gateway":"0.0.0.0","heardOn":"eth0","line":2,"mac":"02:77:00:00:00:01","name":"eth0","netmask":"255.255.0.0","result":"unchanged","settingsText":"","status":null,"statusCode":null},
{"address":"10.77.1.12","changes":[{"field":"address","new":"10.77.1.12","old":"10.77.0.12"},{"field":"netmask","new":"255.255.0.0","old":"255.255.0.0"},{"field":"gateway","new":"0.0.0.0","old":"0.0.0.0"},{"field":"name","new":"\\"x\\\\\\\\y\\"","old":"\\"eth0\\""}],"detail":"address 10.77.0.12 -> 10.77.1.12, netmask kept 255.255.0.0, gateway kept 0.0.0.0, name \\"eth0\\" -> \\"x\\\\\\\\y\\"","dhcp":false,"gateway":"0.0.0.0","heardOn":"eth0","line":3,"mac":"02:77:00:00:00:02","name":"x\\\\y","netmask":"255.255.0.0","result":"would-apply","settingsText":"","status":null,"statusCode":null},
{"address":null,"changes":[],"detail":"","dhcp":null,"gateway":null,"heardOn":null,"line":4,"mac":"02:77:00:00:00:09","name":null,"netmask":null,"result":"missing","settingsText":null,"status":null,"statusCode":null}
],"summary":{"missing":1,"unchanged":1,"would-apply":1}}
"""
WATCH = [
    '{"address":"10.77.0.11","command":"watch","dhcp":false,"event":"new","extra":"0.0.0.0","gateway":"0.0.0.0","heardOn":"eth0","mac":"02:77:00:00:00:01","name":"eth0","netmask":"255.255.0.0","reachable":false,"services":[{"name":"http","port":80},{"name":"ctl","port":5001}],"settingsText":"","source":"10.77.0.11","subtype":1,"text37":"lab-model","text38":"fw-1.1","text39":"serial-1","text40":"device 1 of lab pycap","time":1797199904.0778224,"type":5,"version":2}',
    '{"address":"10.77.0.12","command":"watch","dhcp":false,"event":"silent","extra":"0.0.0.0","gateway":"0.0.0.0","heardOn":"eth0","mac":"02:77:00:00:00:02","name":"eth0","netmask":"255.255.0.0","reachable":false,"services":[{"name":"http","port":80},{"name":"ctl","port":5002}],"settingsText":"","source":"10.77.0.12","subtype":2,"text37":"lab-model","text38":"fw-1.2","text39":"serial-2","text40":"device 2 of lab pycap","time":1797199904.6326323,"type":5,"version":2}',
]
ANNOUNCEMENT = '{"address":"10.77.0.12","command":"watch","dhcp":false,"event":"hello","extra":"0.0.0.0","gateway":"0.0.0.0","heardOn":"eth0","mac":"02:77:00:00:00:02","name":"eth0","netmask":"255.255.0.0","reachable":false,"services":[{"name":"http","port":80},{"name":"ctl","port":5002}],"settingsText":"","source":"10.77.0.12","sourcePort":1069,"subtype":2,"text37":"lab-model","text38":"fw-1.2","text39":"serial-2","text40":"device 2 of lab pycap","time":1797199905.0427308,"type":5,"version":2}'

NO_ANSWER = "namer: no answer from 02:77:00:00:00:99 via 255.255.255.255\n"
USAGE = "namer: --address needs --netmask, or the address with its prefix length (--address 172.31.5.50/24)\nRun with --help for more information.\n"
BROADCAST_WARNING = "namer: warning: 02:77:00:00:00:01 is not on a subnet of this host: its credentials go as a broadcast on eth0, which every host on that link receives (scrambled, not encrypted)\n"

# Every document above, with the command whose schema describes it.
DOCUMENTS = {
    "discover": [DISCOVER, DISCOVER_NONE],
    "ping": [PING, PING_NONE],
    "get": [GET, GET_PARTIAL],
    "status": [STATUS],
    "action": [ACTION, ACTION_WRONG_PASSWORD],
    "supports": [SUPPORTS],
    "set-ip": [SET_IP_REFUSED, SET_IP_APPLIED],
    "apply": [APPLY_DRY_RUN],
    "watch": [*WATCH, ANNOUNCEMENT],
}
